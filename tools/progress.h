// A progress line on standard error, drawn only when it is a terminal and at most ten times a
// second, cleared before the lines that stay.
#pragma once

#include <cstdio>

#include "platform/platform.h"
#include "shell/console.h"

struct Progress {
  bool shown = StandardErrorIsTerminal();
  int32_t lastMs = -1000;
  bool dirty = false;

  void Show(const char* text) {
    if (!shown) return;
    const int32_t now = NowMs();
    if (now - lastMs < 100) return;
    lastMs = now;
    fprintf(stderr, "\r%-78.78s", text);
    fflush(stderr);
    dirty = true;
  }
  void Clear() {
    if (!shown || !dirty) return;
    fprintf(stderr, "\r%78s\r", "");
    fflush(stderr);
    dirty = false;
    lastMs = -1000;
  }
};
