// The system layer over POSIX (Linux and the other Unix systems).
#include "platform/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t LargePageBytes = size_t(2) << 20;

size_t LargeBytes(size_t bytes) { return (bytes + LargePageBytes - 1) / LargePageBytes * LargePageBytes; }

// What the system can still give without pushing anything out for good: the memory available
// and the free swap (Linux's /proc/meminfo), or the largest size when that cannot be read. A
// mapping beyond it would be granted at once and the process killed at its first writes.
uint64_t AvailableBytes() {
  FILE* file = fopen("/proc/meminfo", "r");
  if (file == nullptr) return UINT64_MAX;
  char line[256];
  uint64_t total = 0;
  bool found = false;
  while (fgets(line, sizeof line, file) != nullptr) {
    unsigned long long kilobytes = 0;
    if (sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1 || sscanf(line, "SwapFree: %llu kB", &kilobytes) == 1) {
      total += uint64_t(kilobytes) * 1024;
      found = true;
    }
  }
  fclose(file);
  return found ? total : UINT64_MAX;
}

void (*InterruptCall)() = nullptr;
struct sigaction KeptInterrupt {};

void InterruptHandler(int) {
  if (InterruptCall != nullptr) InterruptCall();
}

}  // namespace

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }
bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

void PrepareStandardStreams() {
  setvbuf(stdout, nullptr, _IONBF, 0);
  signal(SIGPIPE, SIG_IGN);
}

size_t ReadStandardInput(char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, size);
    if (got > 0) return size_t(got);
    if (got < 0 && errno == EINTR) continue;
    return 0;
  }
}

bool StandardInputWaiting() {
  pollfd request{STDIN_FILENO, POLLIN, 0};
  // A failed poll counts as waiting input, so that the read meets the failure at once.
  return poll(&request, 1, 0) != 0;
}

void WriteStream(OutputStream stream, const char* text, size_t length) {
  const int fd = stream == StreamError ? STDERR_FILENO : STDOUT_FILENO;
  while (length > 0) {
    const ssize_t written = write(fd, text, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += written;
    length -= size_t(written);
  }
}

void SetBrightText(bool on) {
  // Known before the console is set up, since the banner is printed first.
  static const bool terminal = StandardOutputIsTerminal();
  if (terminal) WriteStream(StreamOutput, on ? "\033[1;97m" : "\033[0m", on ? 7 : 4);
}

int64_t MonotonicMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

uint64_t ProcessId() { return uint64_t(getpid()); }

void IgnoreInterrupt() { signal(SIGINT, SIG_IGN); }

bool InterruptIgnored() {
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

void CatchInterrupt(void (*handler)()) {
  InterruptCall = handler;
  struct sigaction interrupt {};
  interrupt.sa_handler = InterruptHandler;
  sigemptyset(&interrupt.sa_mask);
  sigaction(SIGINT, &interrupt, &KeptInterrupt);
}

void RestoreInterrupt() { sigaction(SIGINT, &KeptInterrupt, nullptr); }

PathStatus StatPath(const std::string& path) {
  PathStatus result;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return result;
  result.exists = true;
  result.regular = S_ISREG(status.st_mode);
  result.directory = S_ISDIR(status.st_mode);
  result.size = uint64_t(status.st_size);
  result.mode = unsigned(status.st_mode & 07777);
  return result;
}

namespace {

// Opened without waiting, since opening a pipe with no writer would block; only a regular file
// stays open (-1 otherwise), then in blocking mode.
int OpenRegularDescriptor(const char* name, uint64_t& size) {
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = uint64_t(status.st_size);
  return fd;
}

}  // namespace

FILE* OpenRegularFile(const char* name) {
  uint64_t size = 0;
  const int fd = OpenRegularDescriptor(name, size);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "r");
  if (!file) close(fd);
  return file;
}

bool OpenRandomAccessFile(const char* name, RandomAccessFile& file) {
  const int fd = OpenRegularDescriptor(name, file.size);
  file.handle = fd;
  return fd >= 0;
}

size_t ReadFileAt(const RandomAccessFile& file, uint64_t offset, void* buffer, size_t size) {
  const ssize_t read = pread(int(file.handle), buffer, size, off_t(offset));
  return read <= 0 ? 0 : size_t(read);
}

void CloseRandomAccessFile(RandomAccessFile& file) {
  if (file.handle >= 0) close(int(file.handle));
  file = RandomAccessFile{};
}

std::string ResolvedPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  const std::string result = real != nullptr ? real : path;
  free(real);
  return result;
}

FILE* CreateFileBeside(const std::string& name, bool keepMode, unsigned mode, std::string& temporary,
                       std::string& fault) {
  std::string pattern = name + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    fault = strerror(errno);
    return nullptr;
  }
  // mkstemp makes the file for its owner only: the mode asked for, else a new file's usual one
  if (!keepMode) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode_t(mode));
  temporary = pattern;
  FILE* file = fdopen(fd, "w");
  if (file == nullptr) {
    fault = strerror(errno);
    close(fd);
    unlink(pattern.c_str());
  }
  return file;
}

bool RenameOver(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

void RemoveFile(const std::string& name) { unlink(name.c_str()); }

bool StreamReaderGone(FILE* stream) {
  pollfd request{fileno(stream), POLLOUT, 0};
  return poll(&request, 1, 0) > 0 && (request.revents & POLLERR) != 0;
}

// A mapping of its own, in whole 2 MB pages on a 2 MB boundary, with transparent huge pages
// asked for: the table probes are random loads, and with small pages nearly every one would also
// miss the address translation cache. Where huge pages are not granted the memory works the same
// on small ones. A fresh anonymous mapping reads as zeros.
void* AllocateLarge(size_t bytes, bool touch) {
  bytes = LargeBytes(bytes);
  if (uint64_t(bytes) > AvailableBytes()) return nullptr;
  // Mapped with a page of room, then trimmed to the aligned part.
  void* mapped = mmap(nullptr, bytes + LargePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + LargePageBytes - 1) / LargePageBytes * LargePageBytes;
  if (aligned > start) munmap(mapped, aligned - start);
  const size_t tail = start + LargePageBytes - aligned;
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  void* memory = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  if (touch) memset(memory, 0, bytes);
  return memory;
}

void FreeLarge(void* memory, size_t bytes) {
  if (memory != nullptr) munmap(memory, LargeBytes(bytes));
}
