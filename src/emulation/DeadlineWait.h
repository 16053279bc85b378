// Waits until a point in time without overshooting it: a plain sleep can wake late by
// tens of microseconds, which adds up over thousands of 1 ms reports.
#pragma once
#include <chrono>
#include <thread>

namespace nimbo {

inline void WaitUntil(std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    constexpr auto kSpinMargin = microseconds(200);
    for (;;) {
        const auto left = deadline - steady_clock::now();
        if (left <= steady_clock::duration::zero()) return;
        if (left > kSpinMargin) {
            std::this_thread::sleep_for(left - kSpinMargin);
        } else {
            std::this_thread::yield();
        }
    }
}

}  // namespace nimbo
