#include "engine/FileSaver.h"

#include "toolkit/Exception.h"

namespace setup::engine {
namespace {

// Removes the temporary file on every way out except a completed replacement.
class TemporaryFile {
public:
    TemporaryFile(FileSystem& files, AnsiString path) : files_(files), path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!kept_) files_.Remove(path_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const AnsiString& Path() const { return path_; }
    void Keep() { kept_ = true; }

private:
    FileSystem& files_;
    AnsiString path_;
    bool kept_ = false;
};

}  // namespace

AnsiString TemporaryPathFor(const AnsiString& path) { return path + ".tmp"; }

void SaveFile(const AnsiString& path, const std::uint8_t* bytes, std::size_t size, FileSystem& files) {
    // A read-only or busy target would only be noticed at the replacement, and a read-only one
    // not even there on every system; refuse it before anything is written, as creating the
    // file over it would.
    if (!files.MayReplace(path)) throw EFCreateError(path);

    auto file = files.Create(TemporaryPathFor(path));
    if (!file) throw EFCreateError(path);  // folder missing or not writable: nothing was made
    TemporaryFile temporary(files, TemporaryPathFor(path));

    const bool written = file->Write(bytes, size) == size && file->Flush();
    const bool closed = file->Close();
    file.reset();
    if (!written || !closed) throw EWriteError();

    if (!files.Replace(temporary.Path(), path)) throw EFCreateError(path);
    temporary.Keep();
}

}  // namespace setup::engine
