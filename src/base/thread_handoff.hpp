// Work handed from one thread to another through a library whose locks ThreadSanitizer cannot
// see (Qt's event queue and thread pool, in a Qt built without it) is ordered by those locks
// all the same. handedOver says so where the work changes hands: what a thread did before it
// posted the wrapped work is visible to the thread that runs it. All such queues share one
// mark, whose address is known without reading the work's memory. Outside a ThreadSanitizer
// build the wrapper only runs the work.
#pragma once

#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define VESKLAR_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VESKLAR_THREAD_SANITIZER 1
#endif
#endif

#ifdef VESKLAR_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace vesklar {

namespace detail {

inline char handOverMark = 0;

inline void handOff() {
#ifdef VESKLAR_THREAD_SANITIZER
    __tsan_release(&handOverMark);
#endif
}

inline void takeOver() {
#ifdef VESKLAR_THREAD_SANITIZER
    __tsan_acquire(&handOverMark);
#endif
}

} // namespace detail

// The library copies the work into memory of its own before it queues it, in code the
// sanitizer sees: the hand-off is marked after the last copy, by the member built last, and
// taken over before the work or its destructor touches that memory.
template <typename F> class HandedOver {
public:
    explicit HandedOver(F work) : work_(std::move(work)) {}
    HandedOver(const HandedOver&) = default;
    HandedOver(HandedOver&&) noexcept(std::is_nothrow_move_constructible_v<F>) = default;
    HandedOver& operator=(const HandedOver&) = delete;
    HandedOver& operator=(HandedOver&&) = delete;
    ~HandedOver() { detail::takeOver(); }

    void operator()() {
        detail::takeOver();
        work_();
        // The last reference may be dropped, and this freed, on the posting thread.
        detail::handOff();
    }

private:
    struct Mark {
        Mark() { detail::handOff(); }
        Mark(const Mark&) { detail::handOff(); }
        Mark(Mark&&) noexcept { detail::handOff(); }
        Mark& operator=(const Mark&) = delete;
        Mark& operator=(Mark&&) = delete;
        ~Mark() = default;
    };

    F work_;
    Mark mark_; // declared last, so built after work_ in every copy
};

template <typename F> HandedOver<std::decay_t<F>> handedOver(F&& work) {
    return HandedOver<std::decay_t<F>>(std::forward<F>(work));
}

} // namespace vesklar
