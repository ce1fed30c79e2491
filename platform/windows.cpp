// The system layer over Windows (the Win32 calls of mingw-w64).
//
// Standard input is read by a thread of its own that queues what each read brings: a pipe offers
// no reliable look at its waiting bytes (PeekNamedPipe fails on some pipes, such as those Wine
// gets from a Linux parent), while a read that waits always gets them. The command loop and the
// polls of the search then take the queued bytes without waiting.
#include "platform/platform.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// --- The reader of standard input ---

// The reader stops reading while this much waits unread, so that a writer that never stops
// cannot fill the memory.
constexpr size_t QueueLimitBytes = size_t(4) << 20;

struct InputQueue {
  std::mutex lock;
  std::condition_variable arrived;
  std::condition_variable drained;
  std::deque<std::string> chunks;
  size_t frontTaken = 0;  // bytes of the first chunk already handed out
  size_t queuedBytes = 0;
  bool ended = false;
  bool started = false;
};
InputQueue Input;

void ReaderMain() {
  const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  const bool console = IsConsole(STD_INPUT_HANDLE);
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    const BOOL read = console ? ReadConsoleA(handle, buffer, sizeof buffer, &got, nullptr)
                              : ReadFile(handle, buffer, sizeof buffer, &got, nullptr);
    // A console read that the interrupt key cut short brings nothing and is made again; Ctrl-Z
    // at the start of a console line ends the input, as Ctrl-D does on a Unix terminal.
    if (console && read && got == 0) continue;
    const bool end = !read || got == 0 || (console && buffer[0] == '\x1a');
    std::unique_lock<std::mutex> hold(Input.lock);
    if (end) {
      Input.ended = true;
      Input.arrived.notify_all();
      return;
    }
    Input.drained.wait(hold, [] { return Input.queuedBytes < QueueLimitBytes; });
    Input.chunks.emplace_back(buffer, got);
    Input.queuedBytes += got;
    Input.arrived.notify_all();
  }
}

// The reader starts at the first look at the input, so that a run that never reads it (command
// lines given as arguments) leaves it alone.
void StartReader() {
  std::lock_guard<std::mutex> hold(Input.lock);
  if (Input.started) return;
  Input.started = true;
  std::thread(ReaderMain).detach();
}

// --- Console text, the clock and the interrupt key ---

WORD ConsoleAttributes() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  return info.wAttributes;
}
// Line ends go out as the engine writes them, "\n", as on every other system, from the first
// message on (a refused argument is told before the streams are prepared).
bool BinaryStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}
const bool StreamsAreBinary = BinaryStreams();

// Read before anything is printed: the colours that bright text goes back to.
const bool OutputIsConsole = IsConsole(STD_OUTPUT_HANDLE);
const WORD NormalAttributes = ConsoleAttributes();

bool Ignored = false;
void (*InterruptCall)() = nullptr;

BOOL WINAPI ControlHandler(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (InterruptCall != nullptr) InterruptCall();
  return TRUE;
}

// --- Files ---

// The system's text for its last error, without the closing full stop and line end.
std::string LastErrorText() {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      GetLastError(), 0, text, sizeof text, nullptr);
  std::string result(text, length);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
    result.pop_back();
  return result.empty() ? "error " + std::to_string(GetLastError()) : result;
}

// A disk file opened for reading (nothing that could make the reads wait), or INVALID_HANDLE_VALUE.
HANDLE OpenDiskFile(const char* name) {
  const HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// A C stream over the handle, which it then owns; null (and the handle closed) when that fails.
FILE* StreamOf(HANDLE handle, int flags, const char* mode) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  FILE* file = _fdopen(fd, mode);
  if (file == nullptr) _close(fd);
  return file;
}

}  // namespace

bool StandardInputIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }
bool StandardOutputIsTerminal() { return OutputIsConsole; }
bool StandardErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

void PrepareStandardStreams() {
  if (!StreamsAreBinary) BinaryStreams();
  setvbuf(stdout, nullptr, _IONBF, 0);
}

size_t ReadStandardInput(char* buffer, size_t size) {
  StartReader();
  std::unique_lock<std::mutex> hold(Input.lock);
  Input.arrived.wait(hold, [] { return !Input.chunks.empty() || Input.ended; });
  if (Input.chunks.empty()) return 0;
  const std::string& chunk = Input.chunks.front();
  const size_t taken = std::min(size, chunk.size() - Input.frontTaken);
  memcpy(buffer, chunk.data() + Input.frontTaken, taken);
  Input.frontTaken += taken;
  Input.queuedBytes -= taken;
  if (Input.frontTaken == chunk.size()) {
    Input.chunks.pop_front();
    Input.frontTaken = 0;
  }
  Input.drained.notify_all();
  return taken;
}

bool StandardInputWaiting() {
  StartReader();
  std::lock_guard<std::mutex> hold(Input.lock);
  return !Input.chunks.empty() || Input.ended;
}

void WriteStream(OutputStream stream, const char* text, size_t length) {
  const HANDLE handle = GetStdHandle(stream == StreamError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  while (length > 0) {
    DWORD written = 0;
    const DWORD part = DWORD(std::min<size_t>(length, 1 << 20));
    if (!WriteFile(handle, text, part, &written, nullptr) || written == 0) return;
    text += written;
    length -= written;
  }
}

void SetBrightText(bool on) {
  if (!OutputIsConsole) return;
  const WORD bright = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY;
  SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), on ? WORD((NormalAttributes & 0xF0) | bright)
                                                              : NormalAttributes);
}

int64_t MonotonicMs() {
  // Asked each time: the clock is read during the start-up of other units too.
  LARGE_INTEGER now{}, frequency{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return int64_t(now.QuadPart / frequency.QuadPart * 1000 + now.QuadPart % frequency.QuadPart * 1000 / frequency.QuadPart);
}

uint64_t ProcessId() { return uint64_t(GetCurrentProcessId()); }

void IgnoreInterrupt() {
  SetConsoleCtrlHandler(nullptr, TRUE);
  Ignored = true;
}

bool InterruptIgnored() { return Ignored; }

void CatchInterrupt(void (*handler)()) {
  InterruptCall = handler;
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(ControlHandler, TRUE);
}

void RestoreInterrupt() {
  SetConsoleCtrlHandler(ControlHandler, FALSE);
  if (Ignored) SetConsoleCtrlHandler(nullptr, TRUE);
  InterruptCall = nullptr;
}

PathStatus StatPath(const std::string& path) {
  PathStatus result;
  // The C library finds no folder named with a separator at its end ("C:\\tb\\"), except a root.
  std::string name = path;
  while (name.size() > 1 && (name.back() == '/' || name.back() == '\\') && !(name.size() == 3 && name[1] == ':'))
    name.pop_back();
  struct _stat64 status {};
  if (_stat64(name.c_str(), &status) != 0) return result;
  result.exists = true;
  result.regular = (status.st_mode & _S_IFMT) == _S_IFREG;
  result.directory = (status.st_mode & _S_IFMT) == _S_IFDIR;
  result.size = uint64_t(status.st_size);
  result.mode = unsigned(status.st_mode & 0777);
  return result;
}

FILE* OpenRegularFile(const char* name) {
  const HANDLE handle = OpenDiskFile(name);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return StreamOf(handle, _O_RDONLY, "rb");
}

bool OpenRandomAccessFile(const char* name, RandomAccessFile& file) {
  const HANDLE handle = OpenDiskFile(name);
  if (handle == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) {
    CloseHandle(handle);
    return false;
  }
  file.handle = reinterpret_cast<intptr_t>(handle);
  file.size = uint64_t(size.QuadPart);
  return true;
}

size_t ReadFileAt(const RandomAccessFile& file, uint64_t offset, void* buffer, size_t size) {
  OVERLAPPED at{};
  at.Offset = DWORD(offset);
  at.OffsetHigh = DWORD(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file.handle), buffer, DWORD(size), &got, &at)) return 0;
  return got;
}

void CloseRandomAccessFile(RandomAccessFile& file) {
  if (file.handle != -1) CloseHandle(reinterpret_cast<HANDLE>(file.handle));
  file = RandomAccessFile{};
}

std::string ResolvedPath(const std::string& path) {
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return length > 0 && length < sizeof full ? std::string(full, length) : path;
}

FILE* CreateFileBeside(const std::string& name, bool, unsigned, std::string& temporary, std::string& fault) {
  // Windows keeps no permission bits to carry over: the new file gets the folder's rights.
  uint64_t seed = MonotonicMs() ^ (ProcessId() << 32);
  for (int attempt = 0; attempt < 100; attempt++) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    char suffix[16];
    snprintf(suffix, sizeof suffix, ".%06x", unsigned(seed >> 40) & 0xFFFFFF);
    const std::string candidate = name + suffix;
    const HANDLE handle = CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      fault = LastErrorText();
      return nullptr;
    }
    FILE* file = StreamOf(handle, _O_WRONLY, "wb");
    if (file == nullptr) {
      fault = "cannot open a stream";
      DeleteFileA(candidate.c_str());
      return nullptr;
    }
    temporary = candidate;
    return file;
  }
  fault = "no free name beside it";
  return nullptr;
}

bool RenameOver(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void RemoveFile(const std::string& name) { DeleteFileA(name.c_str()); }

// A pipe whose reader has gone makes the next write fail, which the writer sees.
bool StreamReaderGone(FILE*) { return false; }

// Committed at once, so that the system refuses here what it cannot give (Windows grants no
// more than it can hold); it reads as zeros. Large pages need a right that users seldom hold,
// and the memory works the same on small ones.
void* AllocateLarge(size_t bytes, bool touch) {
  void* memory = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory != nullptr && touch) memset(memory, 0, bytes);
  return memory;
}

void FreeLarge(void* memory, size_t) {
  if (memory != nullptr) VirtualFree(memory, 0, MEM_RELEASE);
}
