"""Key presses sent through XTest, as the xdotool command sends them, without a process per key."""

import ctypes

_xdo_library = ctypes.CDLL("libxdo.so.3")
_xdo_library.xdo_new.restype = ctypes.c_void_p
_xdo_library.xdo_new.argtypes = [ctypes.c_char_p]
for _direction in ("down", "up"):
    getattr(_xdo_library, f"xdo_send_keysequence_window_{_direction}").argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p, ctypes.c_uint]
_xdo = _xdo_library.xdo_new(None)


def key(name, direction):
    # Window 0 sends through XTest, as the xdotool command does.
    getattr(_xdo_library, f"xdo_send_keysequence_window_{direction}")(_xdo, 0, name.encode(), 0)


def press(name):
    key(name, "down")
    key(name, "up")
