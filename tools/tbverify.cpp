// tbverify: reads every table file under the path whole and compares its MD5 with the
// published one (a file of the wrong size is known to differ without reading it).
#include "tools/tbverify.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "search/md5.h"
#include "search/tablebase_files.h"
#include "shell/console.h"
#include "tools/progress.h"

namespace {

// The match is exact as to case: a name ending in .RTBW is passed over and appears in none of the
// counts.
bool IsTableFile(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  return extension == ".rtbw" || extension == ".rtbz" || extension == ".rtbm";
}

// The MD5 of the file; false when it cannot be read to its end.
bool FileMd5(const std::string& file, uint8_t digest[16], Progress& progress, const std::string& shown,
             uint64_t& doneBytes, uint64_t totalBytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // One buffer of 1 MiB serves every call, so two calls must not run at the same time.
  static std::vector<char> buffer(size_t(1) << 20);
  Md5 md5;
  while (in) {
    in.read(buffer.data(), std::streamsize(buffer.size()));
    // The last read usually comes up short and sets the fail state, yet its bytes belong to the
    // digest, so the count decides and not the stream. A file of 2.5 MiB gives 1, 1 and 0.5 MiB;
    // one of exactly 1 MiB needs a second read that gets 0 bytes to reach its end.
    const size_t got = size_t(in.gcount());
    if (got == 0) break;
    Md5Add(md5, buffer.data(), got);
    doneBytes += got;
    char line[160];
    snprintf(line, sizeof line, "tbverify: %.1f of %.1f MB, %s", double(doneBytes) / 1e6, double(totalBytes) / 1e6,
             shown.c_str());
    progress.Show(line);
  }
  if (in.bad() || !in.eof()) return false;
  Md5Finish(md5, digest);
  return true;
}

}  // namespace

// Each file found ends in exactly one of the three counts, so matching, differing and unknown add
// up to the number of files.
int VerifyTables(std::string_view path) {
  const std::vector<std::string> folders = SplitTablePath(path);
  if (folders.empty()) {
    Emit("usage: tbverify PATH (folders of table files, joined by " TAVIN_PATH_LIST_SEPARATOR ")\n");
    return 1;
  }
  // The files first, sorted, so that the progress knows the whole.
  std::vector<std::filesystem::path> files;
  // A folder that cannot be opened does not stop the others, but the return value is then 1 even
  // if every file found matches.
  bool unreadable = false;
  for (const std::string& folder : folders) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator entry(folder, error);
    if (error) {
      EmitF("tbverify: folder %s cannot be read\n", folder.c_str());
      unreadable = true;
      continue;
    }
    for (; entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
      if (error) {
        EmitF("tbverify: folder %s cannot be read to its end\n", folder.c_str());
        unreadable = true;
        break;
      }
      if (IsTableFile(entry->path()) && !entry->is_directory(error)) files.push_back(entry->path());
    }
  }
  // Directory iteration has no set order; sorting lists the files the same way on each run.
  std::sort(files.begin(), files.end());
  uint64_t totalBytes = 0;
  for (const auto& file : files) {
    std::error_code error;
    const uint64_t bytes = std::filesystem::file_size(file, error);
    if (!error) totalBytes += bytes;
  }

  Progress progress;
  uint64_t doneBytes = 0;
  int matching = 0, differing = 0, unknown = 0;
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    const std::string shown = file.string();
    std::string ending;
    TableKind kind;
    if (!ParseTableFileName(name, ending, kind)) {
      progress.Clear();
      EmitF("unknown: %s (no standard table has this name)\n", shown.c_str());
      unknown++;
      continue;
    }
    // The pointer is followed without a null test, so every ending that ParseTableFileName accepts
    // must have a published entry.
    const PublishedTable& published = *FindPublishedTable(ending);
    std::error_code error;
    const uint64_t bytes = std::filesystem::file_size(file, error);
    std::string fault;
    uint8_t digest[16];
    // The order matters: the size must be known before it is compared, and digest is filled only
    // once FileMd5 has returned true.
    if (error) {
      fault = "cannot be read";
    } else if (bytes != published.bytes[kind]) {
      fault = std::to_string(bytes) + " bytes where the published file has " + std::to_string(published.bytes[kind]);
      // The file is not read, so its bytes are added here to keep the progress moving towards the
      // total.
      doneBytes += bytes;
    } else if (!FileMd5(shown, digest, progress, shown, doneBytes, totalBytes)) {
      fault = "cannot be read";
    } else if (!std::equal(digest, digest + 16, published.md5[kind])) {
      fault = "checksum differs from the published one";
    }
    if (fault.empty()) {
      matching++;
      continue;
    }
    progress.Clear();
    EmitF("differs: %s (%s)\n", shown.c_str(), fault.c_str());
    differing++;
  }
  progress.Clear();
  EmitF("tbverify: %d files checked, %d matching, %d differing, %d unknown\n", int(files.size()), matching, differing,
        unknown);
  // Finding no files counts as failure, and so does one unknown name: 5 files with 4 matching and
  // 1 unknown return 1.
  return !unreadable && !files.empty() && matching == int(files.size()) ? 0 : 1;
}

void TbverifyCommand(const char* line) { VerifyTables(RestAfterWords(line, 1)); }
