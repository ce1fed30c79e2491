// The engine's name, version and date: the banner, --version, the UCI id and the xboard name.
#pragma once

constexpr const char* EngineName = "Tavin 5.8.5 QZ";
constexpr const char* EngineDate = "16-July-2008";
