"""What a screen reader hears of the window through AT-SPI, driven by keys
as a player without a mouse drives it: after the file dialog is accepted or
cancelled, and after the error box, the window must be active again and Tab
must move a focus the screen reader hears of.

Usage: screen_reader_probe.py PELLORIN CASE, CASE one of rescue, cancel and
error-box; the pet Rex.pet waits in the game's folder of the Wine prefix
that WINEPREFIX names. Runs on a display without a window manager, as
nothing there gives the focus back but the program itself. Exit status 0
when every step was heard, 1 when one was not, 77 when AT-SPI cannot be
used here (the reason on standard error).
"""
import os
import subprocess
import sys
import threading
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as missing:
    print(f"AT-SPI for Python is missing: {missing}", file=sys.stderr)
    sys.exit(77)

pellorin, case = sys.argv[1], sys.argv[2]
heard = []
heard_lock = threading.Condition()


def on_event(event):
    try:
        role = event.source.get_role_name()
        name = event.source.get_name()
    except GLib.Error:
        role, name = "?", "?"
    with heard_lock:
        heard.append((event.type, event.detail1, role, name))
        heard_lock.notify_all()


listener = Atspi.EventListener.new(on_event)
for kind in ("window:activate", "window:deactivate", "object:state-changed:focused"):
    if not listener.register(kind):
        print(f"cannot listen to {kind} on the AT-SPI bus", file=sys.stderr)
        sys.exit(77)

failures = []


def wait_for(what, test, since, timeout=10):
    """Waits for an event heard after index since that passes test."""
    deadline = time.monotonic() + timeout
    with heard_lock:
        while True:
            for event in heard[since:]:
                if test(event):
                    return True
            left = deadline - time.monotonic()
            if left <= 0:
                failures.append(f"{case}: never heard {what}; heard: {heard[since:]}")
                return False
            heard_lock.wait(left)


def mark():
    with heard_lock:
        return len(heard)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def main_window_active(event):
    return event[0] == "window:activate" and event[2] == "frame" and event[3] == "Pellorin"


def focused(event):
    return event[0] == "object:state-changed:focused" and event[1] == 1


def drive(program):
    try:
        xdotool("search", "--sync", "--name", "^Pellorin$", "windowfocus", "--sync")
        if not wait_for("the window at start", main_window_active, 0):
            return
        since = mark()
        xdotool("key", "space")
        if not wait_for("the file dialog",
                        lambda e: e[0] == "window:activate" and e[2] == "dialog", since):
            return
        time.sleep(0.5)
        since = mark()
        if case == "cancel":
            xdotool("key", "Escape")
        else:
            xdotool("type", "--delay", "20", "Rex.pet" if case == "rescue" else "Gone.pet")
            xdotool("key", "Return")
        if case == "error-box":
            if not wait_for("the error box",
                            lambda e: e[0] == "window:activate" and e[2] == "alert", since):
                return
            time.sleep(0.5)
            since = mark()
            xdotool("key", "Return")
        if not wait_for("the window active again", main_window_active, since):
            return
        time.sleep(0.5)
        for _ in range(2):
            since = mark()
            xdotool("key", "Tab")
            if not wait_for("a focus moved by Tab", focused, since):
                return
    except subprocess.CalledProcessError as error:
        failures.append(f"{case}: xdotool failed: {error}")
    finally:
        program.terminate()
        GLib.idle_add(Atspi.event_quit)


environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
program = subprocess.Popen([pellorin], env=environment)
threading.Thread(target=drive, args=(program,), daemon=True).start()
Atspi.event_main()
program.wait()
for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
