#include <windows.h>

#include <cstring>

#include "platform/keyboard.h"
#include "platform/terminal_mode.h"
#include "platform/termination.h"

namespace platform {
namespace {

enum class Input {
  UNKNOWN,
  NONE,     // no standard input at all
  CONSOLE,  // key presses, read as the console's input events
  FILE,     // a file on a disk, whose reads never wait
  PIPE,     // a pipe that tells how many bytes wait in it
  READER,   // a pipe or device that does not tell: a thread reads it (see Reader)
};

// Bytes of keys not yet handed out.
struct KeyBuffer {
  Input input = Input::UNKNOWN;
  HANDLE handle = nullptr;
  bool ended = false;  // end of input, a broken pipe or an error: nothing more will come
  uint8_t bytes[256];
  size_t start = 0;
  size_t end = 0;
};

KeyBuffer keys;

// A standard input that cannot be asked how much it holds (a character device, or a pipe where
// the system cannot peek into it) is read by a thread of its own, whose reads may wait; what it
// read waits here. The poll only takes what is here, so it never waits either, except once: the
// first look waits a moment for the thread's first read, so that bytes that were in the input
// when the run started are keys at that look, as they are on a pipe that can be asked. The thread
// is never stopped: it ends with the process, wherever it waits.
struct Reader {
  static constexpr size_t CHUNK = 64 * 1024;
  static constexpr ULONGLONG FIRST_READ_PATIENCE_MS = 250;

  CRITICAL_SECTION lock;
  CONDITION_VARIABLE changed;  // bytes came, room was made, or the input ended
  HANDLE handle = nullptr;
  ULONGLONG startedAt = 0;
  bool firstReadDone = false;
  bool ended = false;
  uint8_t chunk[CHUNK];  // the thread's own
  uint8_t bytes[2 * CHUNK];
  size_t start = 0;
  size_t end = 0;
};

Reader* reader = nullptr;

DWORD WINAPI readInput(void*) {
  for (;;) {
    DWORD got = 0;
    bool read = ReadFile(reader->handle, reader->chunk, Reader::CHUNK, &got, nullptr) && got > 0;
    EnterCriticalSection(&reader->lock);
    if (read) {
      for (;;) {
        if (reader->start == reader->end) reader->start = reader->end = 0;
        if (sizeof(reader->bytes) - reader->end >= got) break;
        if (reader->start > 0) {
          std::memmove(reader->bytes, reader->bytes + reader->start, reader->end - reader->start);
          reader->end -= reader->start;
          reader->start = 0;
          continue;
        }
        SleepConditionVariableCS(&reader->changed, &reader->lock, INFINITE);
      }
      std::memcpy(reader->bytes + reader->end, reader->chunk, got);
      reader->end += got;
    } else {
      reader->ended = true;
    }
    reader->firstReadDone = true;
    WakeAllConditionVariable(&reader->changed);
    LeaveCriticalSection(&reader->lock);
    if (!read) return 0;
  }
}

bool startReader(HANDLE handle) {
  reader = new Reader;
  InitializeCriticalSection(&reader->lock);
  InitializeConditionVariable(&reader->changed);
  reader->handle = handle;
  reader->startedAt = GetTickCount64();
  HANDLE thread = CreateThread(nullptr, 64 * 1024, readInput, nullptr, 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);  // it runs on without anyone waiting for it
  return true;
}

// Moves what the thread has read into free, at most room bytes; how many.
size_t takeFromReader(uint8_t* free, size_t room) {
  EnterCriticalSection(&reader->lock);
  while (!reader->firstReadDone) {
    ULONGLONG waited = GetTickCount64() - reader->startedAt;
    if (waited >= Reader::FIRST_READ_PATIENCE_MS) break;
    DWORD left = static_cast<DWORD>(Reader::FIRST_READ_PATIENCE_MS - waited);
    SleepConditionVariableCS(&reader->changed, &reader->lock, left);
  }
  reader->startedAt = 0;  // the first look is over: no more waits
  size_t take = reader->end - reader->start;
  if (take > room) take = room;
  std::memcpy(free, reader->bytes + reader->start, take);
  reader->start += take;
  if (take > 0) WakeAllConditionVariable(&reader->changed);
  if (reader->ended && reader->start == reader->end) keys.ended = true;
  LeaveCriticalSection(&reader->lock);
  return take;
}

// A key press's character as the UTF-8 that a terminal would send for it, one byte a key: no
// character of another script then looks like Escape by its low 8 bits (U+011B would).
size_t putCharacter(wchar_t character, uint8_t* out, size_t room) {
  unsigned unit = static_cast<unsigned>(character);
  if (unit < 0x80) {
    if (room < 1) return 0;
    out[0] = static_cast<uint8_t>(unit);
    return 1;
  }
  if (unit < 0x800) {
    if (room < 2) return 0;
    out[0] = static_cast<uint8_t>(0xC0 | (unit >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
    return 2;
  }
  if (room < 3) return 0;
  out[0] = static_cast<uint8_t>(0xE0 | (unit >> 12));
  out[1] = static_cast<uint8_t>(0x80 | ((unit >> 6) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
  return 3;
}

// The key presses waiting in the console, as their characters. An arrow or function key, a shift
// key alone, a key's release, the mouse and the window's changes bring no character and are
// dropped. A key held down comes with a repeat count; as many of those as there is room for are
// kept (one is enough for Escape).
void readConsoleKeys() {
  for (;;) {
    DWORD events = 0;
    if (sizeof(keys.bytes) - keys.end < 3 || !GetNumberOfConsoleInputEvents(keys.handle, &events) ||
        events == 0) {
      return;
    }
    INPUT_RECORD records[16];
    DWORD got = 0;
    DWORD wanted = events < 16 ? events : 16;
    if (!ReadConsoleInputW(keys.handle, records, wanted, &got) || got == 0) return;
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      if (!key.bKeyDown || key.uChar.UnicodeChar == 0) continue;
      for (WORD repeat = 0; repeat < key.wRepeatCount || repeat == 0; ++repeat) {
        size_t put = putCharacter(key.uChar.UnicodeChar, keys.bytes + keys.end,
                                  sizeof(keys.bytes) - keys.end);
        if (put == 0) break;
        keys.end += put;
      }
    }
  }
}

// Reads what is waiting, without waiting, into the free space behind the buffered bytes.
void readWaiting() {
  if (keys.ended) return;
  if (keys.start == keys.end) keys.start = keys.end = 0;
  if (keys.start > 0) {
    std::memmove(keys.bytes, keys.bytes + keys.start, keys.end - keys.start);
    keys.end -= keys.start;
    keys.start = 0;
  }
  size_t room = sizeof(keys.bytes) - keys.end;
  if (room == 0) return;
  DWORD wanted = static_cast<DWORD>(room);
  DWORD got = 0;
  switch (keys.input) {
    case Input::CONSOLE:
      readConsoleKeys();
      return;
    case Input::PIPE: {
      DWORD waiting = 0;
      if (!PeekNamedPipe(keys.handle, nullptr, 0, nullptr, &waiting, nullptr)) {
        keys.ended = true;  // the writer has gone (ERROR_BROKEN_PIPE), or the pipe failed
        return;
      }
      if (waiting == 0) return;
      if (waiting < wanted) wanted = waiting;
      break;
    }
    case Input::READER:
      keys.end += takeFromReader(keys.bytes + keys.end, room);
      return;
    case Input::FILE:
      break;
    case Input::UNKNOWN:
    case Input::NONE:
      return;
  }
  if (!ReadFile(keys.handle, keys.bytes + keys.end, wanted, &got, nullptr) || got == 0) {
    keys.ended = true;
    return;
  }
  keys.end += got;
}

// What standard input is, decided once.
Input inputKind(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return Input::NONE;
  if (enterKeyMode()) return Input::CONSOLE;
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      return Input::FILE;
    case FILE_TYPE_PIPE: {
      DWORD waiting = 0;
      if (PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr) ||
          GetLastError() == ERROR_BROKEN_PIPE) {
        return Input::PIPE;
      }
      return startReader(handle) ? Input::READER : Input::NONE;
    }
    case FILE_TYPE_CHAR:
      return startReader(handle) ? Input::READER : Input::NONE;
    default:
      return Input::NONE;  // a handle that is no file at all
  }
}

}  // namespace

// Whether there is any standard input, and what it is, is decided here once, before the program
// opens a file whose handle could be taken for it.
void startKeyboard() {
  if (keys.input != Input::UNKNOWN) return;
  installTerminationHandlers();
  keys.handle = GetStdHandle(STD_INPUT_HANDLE);
  keys.input = inputKind(keys.handle);
  if (keys.input == Input::NONE) keys.ended = true;
}

bool keyWaiting() {
  startKeyboard();
  if (keys.start == keys.end) readWaiting();
  return keys.start < keys.end;
}

int readKey() {
  if (keys.start == keys.end && !keyWaiting()) return 0;
  return keys.bytes[keys.start++];
}

bool keysEnded() {
  startKeyboard();
  return keys.ended && keys.start == keys.end;
}

}  // namespace platform
