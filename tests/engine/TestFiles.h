// Real files for the engine's tests, in fresh temporary folders. Paths are ANSI and use "\" as on
// Windows; the native side maps it to "/" as the engine's native file layer does.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/TextCodec.h"

namespace setup::engine::test {

// A new empty folder under the system's temporary folder; removed with its content at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const AnsiString& Path() const { return path_; }  // no trailing separator
    AnsiString operator/(const AnsiString& name) const { return path_ + "\\" + name; }

private:
    AnsiString path_;
};

bool MakeFolder(const AnsiString& path);
// Removes the folder with everything in it.
void RemoveFolder(const AnsiString& path);
void WriteBytes(const AnsiString& path, const std::string& bytes);
// Whether the file at path was there and is gone.
bool RemoveFile(const AnsiString& path);
// Whether the file at from now has the name to, in place of any file there.
bool RenameFile(const AnsiString& from, const AnsiString& to);
// Nothing when the file cannot be read.
std::optional<std::string> ReadBytes(const AnsiString& path);
// Whether the file at path holds exactly expected; on a mismatch says where, without dumping
// hundreds of kilobytes into the log.
::testing::AssertionResult FileHolds(const AnsiString& path, const std::string& expected);
// Names in folder, sorted; "." and ".." left out.
std::vector<AnsiString> List(const AnsiString& folder);
void SetReadOnly(const AnsiString& path, bool readOnly);
#ifdef _WIN32
// The file's Win32 attribute bits, and setting them (FILE_ATTRIBUTE_NORMAL when bits is 0).
unsigned long Attributes(const AnsiString& path);
void SetAttributes(const AnsiString& path, unsigned long bits);
#endif
// The process's current folder, for tests that must see that nothing lands there.
AnsiString CurrentFolder();
void SetCurrentFolder(const AnsiString& path);

#ifdef _WIN32
// This test program's path, and a program of the build beside it.
AnsiString ThisProgram();
AnsiString ProgramBeside(const AnsiString& name);

// Another process that holds something for as long as a test wants: started with commandLine, it
// answers one byte on its standard output once it is ready ("1") or has failed ("0"), and goes on
// when its standard input ends.
class WaitingChild {
public:
    explicit WaitingChild(std::string commandLine);
    // Lets it go and waits a moment for it.
    ~WaitingChild();
    WaitingChild(const WaitingChild&) = delete;
    WaitingChild& operator=(const WaitingChild&) = delete;

    bool Ready() const { return ready_; }
    void* Process() const { return process_; }
    // Lets it go on; its exit code once it has ended, or -1 when it did not within waitMilliseconds.
    long Release(unsigned long waitMilliseconds);
    // The process's handle is no longer this object's.
    void* TakeProcess();

private:
    bool ready_ = false;
    void* process_ = nullptr;
    void* release_ = nullptr;  // the pipe end whose closing lets it go on
};
#endif

// Keeps the file at path open for reading and writing without sharing, as a program using it
// would, in this process or in a child process. Windows only: Holding() is false natively.
class HeldOpen {
public:
    HeldOpen(const AnsiString& path, bool byAnotherProcess);
    ~HeldOpen();
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool Holding() const { return holding_; }

private:
    bool holding_ = false;
    void* file_ = nullptr;  // this process's handle
#ifdef _WIN32
    std::unique_ptr<WaitingChild> child_;
#endif
};

}  // namespace setup::engine::test
