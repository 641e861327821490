// Times a program's start from the outside: first_pixels <program> [<args>…]
// forks and starts the program, watches the X server for its main window (the
// first top-level window mapped at the game's width), and reads the window's
// panel back from the screen each time the X server reports drawing on it,
// until it has not changed for a settle time. It then prints
// "pixels <pid> <fork's CLOCK_MONOTONIC ns> <ns from fork to the panel's last
// change>" and waits for a line on stdin (the reader's cue that it has looked
// at the process) before it kills the program.
#include "MainWindowSize.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

constexpr int WindowWidth = pekarun::MainClientSize.width();
constexpr int ClientHeight = pekarun::MainClientSize.height();
constexpr QRect Panel = pekarun::QuestionPanelGeometry; // in the client area, below the menu bar
constexpr long long SettleNs = 300'000'000;
constexpr long long GiveUpNs = 20'000'000'000;

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

std::uint64_t fnv1a(const XImage *image)
{
    std::uint64_t hash = 14695981039346656037ULL;
    const auto *bytes = reinterpret_cast<const unsigned char *>(image->data);
    for (long i = 0, n = long(image->bytes_per_line) * image->height; i < n; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ULL;
    return hash;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_pixels <program> [<args>…]\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_pixels: no X display\n");
        return 2;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "first_pixels: the X server has no DAMAGE extension\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const long long forked = monotonicNs();
    const pid_t pid = fork();
    if (pid == 0) {
        close(ConnectionNumber(display));
        execv(argv[1], argv + 1);
        _exit(127);
    }

    Window window = 0;
    QRect onScreen, inWindow;
    while (!window) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.override_redirect)
            continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, event.xmap.window, &attributes) || attributes.width != WindowWidth)
            continue;
        window = event.xmap.window;
        inWindow = Panel.translated(0, attributes.height - ClientHeight);
        onScreen = inWindow.translated(attributes.x, attributes.y);
    }
    // Told of every drawing, the watcher reads the screen when something was
    // drawn: reading it at its own pace, it saw a change only at its next read,
    // and so later for one program than for another.
    XDamageCreate(display, window, XDamageReportRawRectangles);

    // The screen is read, not the window: what counts is what a player sees.
    const auto panelHash = [&] {
        XImage *image = XGetImage(display, root, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height(),
                                  AllPlanes, ZPixmap);
        if (!image)
            return std::uint64_t(0);
        const std::uint64_t hash = fnv1a(image);
        XDestroyImage(image);
        return hash;
    };
    // Drawn before the watch began, the panel counts as changed now.
    std::uint64_t shown = panelHash();
    long long changed = monotonicNs();
    for (;;) {
        const long long now = monotonicNs();
        bool drawn = false;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify) {
                const XRectangle &area = reinterpret_cast<XDamageNotifyEvent &>(event).area;
                drawn = drawn || inWindow.intersects(QRect(area.x, area.y, area.width, area.height));
            }
        }
        if (drawn) {
            const std::uint64_t hash = panelHash();
            if (hash != shown) {
                shown = hash;
                changed = now;
            }
        }
        const long long left = std::min(changed + SettleNs, forked + GiveUpNs) - monotonicNs();
        if (left <= 0)
            break;
        // Reading the screen may have queued more reports; the socket would not tell of them.
        if (XQLength(display) > 0)
            continue;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, int(left / 1'000'000) + 1);
    }
    std::printf("pixels %d %lld %lld\n", int(pid), forked, changed - forked);
    std::fflush(stdout);

    char cue[16];
    [[maybe_unused]] const bool cued = std::fgets(cue, sizeof cue, stdin) != nullptr;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}
