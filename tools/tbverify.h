// tbverify: every Syzygy table file under a path compared with its published checksum.
#pragma once

#include <string_view>

// Checks the files under the folders of the path (joined as SyzygyPath joins them), printing
// each file that differs or is unknown and then the counts; a progress line on a terminal.
// Returns the exit status: 0 when every file matches, 1 otherwise.
int VerifyTables(std::string_view path);

// The tbverify command: "tbverify PATH".
void TbverifyCommand(const char* line);
