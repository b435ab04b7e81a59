// What the toolkit calls back: a form's event handlers, a button's click, a picture's change, the
// end of a modal loop, the folder dialog's help. Each is a lambda that captures at most a pointer
// (the form's `this`), kept by value and called through one function pointer. std::function made
// a manager and an invoker for each lambda and copied them through the manager: about 2 KB of
// SETUP.exe. Portable.
#pragma once

#include <new>
#include <type_traits>

namespace setup {

template <class Signature>
class TCallback;

template <class Result, class... Args>
class TCallback<Result(Args...)> {
public:
    TCallback() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<F, TCallback>>>
    TCallback(F f) : call_(&Call<F>) {
        static_assert(sizeof(F) <= sizeof(data_) && std::is_trivially_copyable_v<F>,
                      "a callback captures at most one pointer, such as this");
        ::new (static_cast<void*>(data_)) F(f);
    }

    // False for a callback made empty.
    explicit operator bool() const { return call_ != nullptr; }
    Result operator()(Args... args) const { return call_(data_, args...); }

private:
    template <class F>
    static Result Call(const unsigned char* data, Args... args) {
        return (*std::launder(reinterpret_cast<const F*>(data)))(args...);
    }

    Result (*call_)(const unsigned char*, Args...) = nullptr;
    // The lambda; copied as bytes with the callback, which a trivially copyable type allows.
    alignas(void*) unsigned char data_[sizeof(void*)] = {};
};

}  // namespace setup
