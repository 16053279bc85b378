/*
 * Watches for a Nimbo being plugged in or out on Windows. The constructor starts a thread that
 * makes and registers the window, and returns only once that thread has reported success or
 * failure. From then on the window procedure sets a flag and signals the event for a matching
 * arrival or removal; the owner waits on the event and collects the flag with TakeNotifications.
 * Destruction ends the message loop and joins the thread before the event is closed.
 */
#include <windows.h>
#include <dbt.h>

#include <atomic>
#include <cwctype>
#include <stdexcept>
#include <string>
#include <thread>

#include "device/HidChangeSource.h"

namespace nimbo {

namespace {

// The HID device interface class: every HID interface that comes or goes is announced.
constexpr GUID kHidInterfaceClass = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// An interface path names its USB ids as "VID_0483&PID_A049", in either case.
bool NamesNimbo(const wchar_t* path) {
    // The search text is all capitals, so a path holding "vid_0483&pid_a049" matches only after
    // this uppercasing.
    std::wstring upper;
    for (const wchar_t* p = path; *p != L'\0'; ++p) upper += static_cast<wchar_t>(std::towupper(*p));
    return upper.find(L"VID_0483&PID_A049") != std::wstring::npos;
}

// Device-change notifications come as window messages: a message-only window on a thread
// of its own takes them and signals an event, which the shells wait on (the window with a
// QWinEventNotifier, nimbo-cli with WaitForMultipleObjects).
class DeviceNotificationSource final : public HidChangeSource {
public:
    // Auto-reset: one finished wait clears the signal. Several notifications before a wait merge
    // into one wake-up, as they do in pending_.
    DeviceNotificationSource() : event_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        if (event_ == nullptr) throw std::runtime_error("an event for device notifications could not be made");
        HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (ready == nullptr) {
            ::CloseHandle(event_);
            throw std::runtime_error("an event for device notifications could not be made");
        }
        thread_ = std::thread([this, ready] { Run(ready); });
        ::WaitForSingleObject(ready, INFINITE);
        ::CloseHandle(ready);
        if (!started_) {
            // Run skips its message loop in this case, so the thread ends without a WM_QUIT. A
            // throwing constructor gets no destructor call, hence the join and the close here.
            thread_.join();
            ::CloseHandle(event_);
            throw std::runtime_error("device-change notifications could not be registered");
        }
    }

    ~DeviceNotificationSource() override {
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        // The window procedure may signal event_ until the thread ends, so the join must come
        // before the close.
        thread_.join();
        ::CloseHandle(event_);
    }
    DeviceNotificationSource(const DeviceNotificationSource&) = delete;
    DeviceNotificationSource& operator=(const DeviceNotificationSource&) = delete;

    WaitHandle Handle() const override { return reinterpret_cast<WaitHandle>(event_); }
    bool TakeNotifications() override { return pending_.exchange(false); }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_DEVICECHANGE && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
            const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
            auto* self = reinterpret_cast<DeviceNotificationSource*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
            // Only a device-interface broadcast carries dbcc_name, so the type is checked before
            // the cast.
            if (self != nullptr && header != nullptr && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE &&
                NamesNimbo(reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header)->dbcc_name)) {
                // Set before the event is signalled, so a woken waiter finds the flag.
                self->pending_ = true;
                ::SetEvent(self->event_);
            }
            return TRUE;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    // The window is created, pumped and destroyed on this one thread, as Windows requires. Success
    // and failure both signal `ready`; otherwise the constructor would wait for ever.
    void Run(HANDLE ready) {
        threadId_ = ::GetCurrentThreadId();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"NimboDeviceNotifications";
        ::RegisterClassW(&windowClass);  // fails harmlessly when a second source registers it again
        HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        windowClass.hInstance, nullptr);
        HDEVNOTIFY registration = nullptr;
        if (window != nullptr) {
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            DEV_BROADCAST_DEVICEINTERFACE_W filter{};
            filter.dbcc_size = sizeof filter;
            filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
            filter.dbcc_classguid = kHidInterfaceClass;
            registration = ::RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        }
        started_ = registration != nullptr;
        // The message queue exists now, so the WM_QUIT of the destructor cannot be lost.
        MSG message;
        ::PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        ::SetEvent(ready);
        if (started_) {
            while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
            ::UnregisterDeviceNotification(registration);
        }
        if (window != nullptr) ::DestroyWindow(window);
    }

    HANDLE event_;
    std::thread thread_;
    // Written before `ready` is signalled and read only by the destructor, so it needs no atomic.
    DWORD threadId_ = 0;
    std::atomic<bool> started_{false};
    std::atomic<bool> pending_{false};
};

}  // namespace

std::unique_ptr<HidChangeSource> MakeSystemChangeSource() { return std::make_unique<DeviceNotificationSource>(); }

}  // namespace nimbo
