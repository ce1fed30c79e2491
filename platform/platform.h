// Every call of the operating system: the standard streams (console or pipe, waiting input,
// bright text), the clock, files (checks, random reads, replacing a file by rename), large
// allocations and the interrupt key. posix.cpp serves Linux and the other POSIX systems,
// windows.cpp serves Windows; nothing above this layer includes a system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Between the folders of a search path (SyzygyPath): ';' on Windows, where ':' follows a drive
// letter, and ':' elsewhere. A macro as well, for the texts that name it.
#ifdef _WIN32
#define TAVIN_PATH_LIST_SEPARATOR ";"
#else
#define TAVIN_PATH_LIST_SEPARATOR ":"
#endif
constexpr char PathListSeparator = TAVIN_PATH_LIST_SEPARATOR[0];

// The check of printf formats: mingw-w64's printf family is the C99 one (%zu, %lld), which GCC
// calls gnu_printf there.
#if defined(__MINGW32__) && !defined(__clang__)
#define TAVIN_PRINTF_FORMAT(string, first) __attribute__((format(gnu_printf, string, first)))
#else
#define TAVIN_PRINTF_FORMAT(string, first) __attribute__((format(printf, string, first)))
#endif

// The next byte of a stream that one thread reads, without the lock of getc.
inline int GetByteUnlocked(FILE* file) {
#ifdef _WIN32
  return _getc_nolock(file);
#else
  return getc_unlocked(file);
#endif
}

// --- Standard streams ---------------------------------------------------------------------

// Whether the stream is a terminal (a console window) rather than a pipe or a file.
bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// Output unbuffered and byte for byte (no line-end translation), and a reader of the output that
// goes away costs the engine no signal.
void PrepareStandardStreams();

// Reads what standard input holds, waiting for it when nothing has arrived: the number of bytes
// (1 or more), or 0 at the end of input or on an error.
size_t ReadStandardInput(char* buffer, size_t size);
// True when a read of standard input would not wait (bytes have arrived, or the input has ended
// or failed). Never blocks.
bool StandardInputWaiting();

enum OutputStream : int { StreamOutput = 1, StreamError = 2 };
// Writes all of the text; a stream that has closed loses it, and the engine goes on.
void WriteStream(OutputStream stream, const char* text, size_t length);
// Bright text on the console of standard output (nothing when it is no terminal).
void SetBrightText(bool on);

// --- The clock and the process ------------------------------------------------------------

// Milliseconds of a clock that never goes back, from an arbitrary origin.
int64_t MonotonicMs();
// The process id, for seeds.
uint64_t ProcessId();

// --- The interrupt key (Ctrl-C) -------------------------------------------------------------

// From now on the interrupt key is ignored (an engine behind a front end's pipe).
void IgnoreInterrupt();
// True when the interrupt is ignored (IgnoreInterrupt, or so inherited from the parent).
bool InterruptIgnored();
// Until RestoreInterrupt, the interrupt key calls the handler (from a signal handler or another
// thread: it may only set flags) and does not end the process.
void CatchInterrupt(void (*handler)());
void RestoreInterrupt();

// --- Files ----------------------------------------------------------------------------------

struct PathStatus {
  bool exists = false;
  bool regular = false;
  bool directory = false;
  uint64_t size = 0;
  unsigned mode = 0;  // permission bits where the system has them
};
// Follows symbolic links.
PathStatus StatPath(const std::string& path);

// A regular file opened for reading in binary, or null (missing, a directory, a device, a pipe:
// nothing that could make the open wait).
FILE* OpenRegularFile(const char* name);

// A regular file held open for reads at any offset (a book).
struct RandomAccessFile {
  intptr_t handle = -1;
  uint64_t size = 0;
};
bool OpenRandomAccessFile(const char* name, RandomAccessFile& file);
// The bytes read from the offset on: 0 at the end or on an error.
size_t ReadFileAt(const RandomAccessFile& file, uint64_t offset, void* buffer, size_t size);
void CloseRandomAccessFile(RandomAccessFile& file);

// The path with every link resolved, or the path itself when that fails.
std::string ResolvedPath(const std::string& path);
// A new file for writing in binary under a fresh name beside the given one (its name goes to
// temporary), with the permission bits of mode (keepMode) or of a new file; null with the reason
// in fault.
FILE* CreateFileBeside(const std::string& name, bool keepMode, unsigned mode, std::string& temporary,
                       std::string& fault);
// Moves the file to the name, replacing what is there.
bool RenameOver(const std::string& from, const std::string& to);
void RemoveFile(const std::string& name);
// True when the stream is a pipe whose reader has gone (nothing written would arrive).
bool StreamReaderGone(FILE* stream);

// --- Large allocations ----------------------------------------------------------------------

// Zeroed memory of the size, aligned to 2 MB and on large pages where the system grants them;
// null when the system refuses (or cannot hold it in its memory). With touch, every page is
// written once here, so that no later access meets a page fault.
void* AllocateLarge(size_t bytes, bool touch);
void FreeLarge(void* memory, size_t bytes);
