// The standard containers report misuse (an index past the end, a size beyond max_size) through
// the helpers std::__throw_*, which libstdc++ keeps together in one object. That object builds
// std::logic_error and its kin, whose message is the old copy-on-write string of the library's
// former ABI; with it came a second string class, std::random_device and the string class's
// explicit instantiations: 49 KiB of the x86_64 program, 79 KiB of the i686 one. These
// definitions replace that object (with a static runtime the linker takes ours and never pulls
// in the library's, so every helper of that object is defined here).
//
// They still throw, and what reaches the application's handler is still a std::exception with
// the library's message (toolkit/Application_win.cpp shows it in the error box). A size beyond
// max_size (length_error) throws std::bad_alloc, as the allocator itself does for one: whoever
// catches running out of memory, as MemoryStream does, catches it too.
#include <bits/functexcept.h>  // the declarations replaced here

#include <cstdarg>
#include <cstddef>
#include <exception>
#include <new>
#include <typeinfo>

namespace setup {
namespace {

// The message of a library error, formatted in place: no allocation while reporting one.
class LibraryError : public std::exception {
public:
    explicit LibraryError(const char* message) { Append(message); }

    // The library's formats use %zu, %s and %% only (as its own formatter, __snprintf_lite).
    LibraryError(const char* format, va_list args) {
        for (const char* p = format; *p != '\0'; ++p) {
            if (p[0] == '%' && p[1] == 's') {
                Append(va_arg(args, const char*));
                ++p;
            } else if (p[0] == '%' && p[1] == 'z' && p[2] == 'u') {
                AppendNumber(va_arg(args, std::size_t));
                p += 2;
            } else {
                if (p[0] == '%' && p[1] == '%') ++p;
                AppendChar(*p);
            }
        }
    }

    const char* what() const noexcept override { return text_; }

private:
    void AppendChar(char c) {
        if (length_ + 1 < sizeof text_) text_[length_++] = c;
        text_[length_] = '\0';
    }
    void Append(const char* s) {
        while (*s != '\0') AppendChar(*s++);
    }
    void AppendNumber(std::size_t n) {
        char digits[24];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        while (count > 0) AppendChar(digits[--count]);
    }

    char text_[160] = {};
    std::size_t length_ = 0;
};

[[noreturn]] void ThrowLibraryError(const char* message) { throw LibraryError(message); }

}  // namespace
}  // namespace setup

namespace std {

void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_length_error(const char*) { throw bad_alloc(); }
void __throw_logic_error(const char* message) { setup::ThrowLibraryError(message); }
void __throw_domain_error(const char* message) { setup::ThrowLibraryError(message); }
void __throw_invalid_argument(const char* message) { setup::ThrowLibraryError(message); }
void __throw_out_of_range(const char* message) { setup::ThrowLibraryError(message); }
void __throw_runtime_error(const char* message) { setup::ThrowLibraryError(message); }
void __throw_range_error(const char* message) { setup::ThrowLibraryError(message); }
void __throw_overflow_error(const char* message) { setup::ThrowLibraryError(message); }
void __throw_underflow_error(const char* message) { setup::ThrowLibraryError(message); }

void __throw_out_of_range_fmt(const char* format, ...) {
    va_list args;
    va_start(args, format);
    setup::LibraryError error(format, args);
    va_end(args);
    throw error;
}

}  // namespace std
