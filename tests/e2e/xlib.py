"""The few Xlib calls and event layouts that the end-to-end harness and the benchmarks make
through ctypes, declared once: no command-line tool here sends a window manager's close or ping,
clears the clipboard, watches its owner change, watches windows appear and be drawn on or reads a
window's pixels (the Debian install test's root has no ImageMagick)."""

import ctypes
import ctypes.util

CREATE_NOTIFY, MAP_NOTIFY, CONFIGURE_NOTIFY, CLIENT_MESSAGE = 16, 19, 22, 33
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
# XFixes: a selection's new owner, the extension's first event (after its event base).
XFIXES_SELECTION_NOTIFY = 0
XFIXES_SET_SELECTION_OWNER_NOTIFY_MASK = 1 << 0


# A window's place and size, as creation and configure events carry them.
GEOMETRY = [
    ("x", ctypes.c_int),
    ("y", ctypes.c_int),
    ("width", ctypes.c_int),
    ("height", ctypes.c_int),
]

# What every event starts with.
HEADER = [
    ("type", ctypes.c_int),
    ("serial", ctypes.c_ulong),
    ("send_event", ctypes.c_int),
    ("display", ctypes.c_void_p),
]


class Any(ctypes.Structure):
    _fields_ = HEADER + [
        ("event", ctypes.c_ulong),
        ("window", ctypes.c_ulong),
    ]


class Create(ctypes.Structure):
    _fields_ = HEADER + [
        ("parent", ctypes.c_ulong),
        ("window", ctypes.c_ulong),
    ] + GEOMETRY


class Configure(ctypes.Structure):
    _fields_ = HEADER + [
        ("event", ctypes.c_ulong),
        ("window", ctypes.c_ulong),
    ] + GEOMETRY


class Damage(ctypes.Structure):
    _fields_ = HEADER + [
        ("drawable", ctypes.c_ulong),
    ]


class ClientMessage(ctypes.Structure):
    _fields_ = HEADER + [
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class SelectionOwner(ctypes.Structure):
    """XFixesSelectionNotifyEvent."""
    _fields_ = HEADER + [
        ("window", ctypes.c_ulong),
        ("subtype", ctypes.c_int),
        ("owner", ctypes.c_ulong),
        ("selection", ctypes.c_ulong),
        ("timestamp", ctypes.c_ulong),
        ("selection_timestamp", ctypes.c_ulong),
    ]


class Event(ctypes.Union):
    _fields_ = [
        ("type", ctypes.c_int),
        ("any", Any),
        ("create", Create),
        ("configure", Configure),
        ("damage", Damage),
        ("xclient", ClientMessage),
        ("selection_owner", SelectionOwner),
        ("pad", ctypes.c_long * 24),
    ]


class Image(ctypes.Structure):
    """The leading fields of an XImage, up to its colour masks."""
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.c_void_p),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
    ]


Z_PIXMAP, LSB_FIRST, ALL_PLANES = 2, 0, ctypes.c_ulong(-1).value

ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# Takes an error without ending the process (Xlib's default handler ends it): the request that
# failed returns nothing instead.
_IGNORE_ERROR = ERROR_HANDLER(lambda _display, _error: 0)


def library(name, soname):
    """The shared library, or OSError naming it."""
    path = ctypes.util.find_library(name) or soname
    try:
        return ctypes.CDLL(path)
    except OSError as e:
        raise OSError(f"missing lib{name} ({e})") from e


def x11():
    """libX11 with the prototypes of the calls made here."""
    x = library("X11", "libX11.so.6")
    vp, ul = ctypes.c_void_p, ctypes.c_ulong
    x.XOpenDisplay.restype = vp
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XCloseDisplay.argtypes = [vp]
    x.XDefaultRootWindow.restype = ul
    x.XDefaultRootWindow.argtypes = [vp]
    x.XSelectInput.argtypes = [vp, ul, ctypes.c_long]
    x.XConnectionNumber.argtypes = [vp]
    x.XPending.argtypes = [vp]
    x.XNextEvent.argtypes = [vp, ctypes.POINTER(Event)]
    x.XSync.argtypes = [vp, ctypes.c_int]
    x.XFlush.argtypes = [vp]
    x.XInternAtom.restype = ul
    x.XInternAtom.argtypes = [vp, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [vp, ul, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x.XSetSelectionOwner.argtypes = [vp, ul, ul, ul]
    x.XSetInputFocus.argtypes = [vp, ul, ctypes.c_int, ul]
    x.XCreateSimpleWindow.restype = ul
    x.XCreateSimpleWindow.argtypes = [vp, ul] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ul] * 2
    x.XMapWindow.argtypes = [vp, ul]
    x.XSetErrorHandler.restype = vp
    x.XSetErrorHandler.argtypes = [vp]
    x.XGetImage.restype = ctypes.POINTER(Image)
    x.XGetImage.argtypes = [vp, ul, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ul,
                            ctypes.c_int]
    x.XDestroyImage.argtypes = [ctypes.POINTER(Image)]
    x.XGetWindowProperty.argtypes = [vp, ul, ul, ctypes.c_long, ctypes.c_long, ctypes.c_int, ul,
                                     ctypes.POINTER(ul), ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ul), ctypes.POINTER(ul),
                                     ctypes.POINTER(ctypes.c_void_p)]
    x.XFree.argtypes = [vp]
    x.XGrabServer.argtypes = [vp]
    x.XUngrabServer.argtypes = [vp]
    return x


def get_image(x, display, window, width, height):
    """The window's top-left width x height pixels as RGB bytes, row by row; None when the
    server would not give them (a window not mapped, or not wholly on the screen). Reads the
    24-bit true colour an Xvfb screen of depth 24 has."""
    previous = x.XSetErrorHandler(_IGNORE_ERROR)
    try:
        image = x.XGetImage(display, window, 0, 0, width, height, ALL_PLANES, Z_PIXMAP)
    finally:
        x.XSetErrorHandler(previous)
    if not image:
        return None
    try:
        im = image.contents
        if (im.bits_per_pixel != 32 or im.byte_order != LSB_FIRST or
                (im.red_mask, im.green_mask, im.blue_mask) != (0xFF0000, 0xFF00, 0xFF)):
            raise OSError(f"an image of {im.bits_per_pixel} bits a pixel, byte order "
                          f"{im.byte_order}, masks {im.red_mask:x} {im.green_mask:x} "
                          f"{im.blue_mask:x}: not 24-bit true colour")
        data = ctypes.string_at(im.data, im.bytes_per_line * height)
        rgb = bytearray(width * height * 3)
        for row in range(height):
            pixels = data[row * im.bytes_per_line:row * im.bytes_per_line + width * 4]
            out = row * width * 3
            for channel, offset in ((0, 2), (1, 1), (2, 0)):  # B, G, R, unused in memory
                rgb[out + channel:out + width * 3:3] = pixels[offset::4]
        return bytes(rgb)
    finally:
        x.XDestroyImage(image)


def xfixes():
    """libXfixes with the prototypes of the calls made here."""
    f = library("Xfixes", "libXfixes.so.3")
    vp, ul, ip = ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_int)
    f.XFixesQueryExtension.argtypes = [vp, ip, ip]
    f.XFixesSelectSelectionInput.argtypes = [vp, ul, ul, ul]
    return f


def send_protocol(x, display, window, protocol, *data):
    """A window manager's WM_PROTOCOLS message to window: the protocol's atom (a name), then data
    (the first is a timestamp, 0 for CurrentTime). False when it could not be sent."""
    ev = Event()
    ev.xclient.type = CLIENT_MESSAGE
    ev.xclient.window = window
    ev.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = x.XInternAtom(display, protocol.encode(), 0)
    for i, value in enumerate(data, 1):
        ev.xclient.data[i] = value
    sent = x.XSendEvent(display, window, 0, 0, ctypes.byref(ev)) != 0
    x.XSync(display, 0)
    return sent


XA_CARDINAL = 6


def window_pid(x, display, window):
    """The process id window's client gives as its own (_NET_WM_PID); None when the window is
    gone or gives none."""
    atom = x.XInternAtom(display, b"_NET_WM_PID", 0)
    kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    previous = x.XSetErrorHandler(_IGNORE_ERROR)  # a window that is gone: no property
    try:
        status = x.XGetWindowProperty(display, window, atom, 0, 1, 0, XA_CARDINAL,
                                      ctypes.byref(kind), ctypes.byref(size),
                                      ctypes.byref(count), ctypes.byref(after),
                                      ctypes.byref(data))
    finally:
        x.XSetErrorHandler(previous)
    if status != 0 or not data.value:
        return None
    try:
        # Format 32 comes as C longs, whatever their size.
        return ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if (
            size.value == 32 and count.value == 1) else None
    finally:
        x.XFree(data)


def request_close(x, display, window, pid):
    """A window manager's close of window (WM_DELETE_WINDOW), sent only while the window is still
    one of process pid's: X gives the id of a window that is gone to the next client that asks,
    so a close aimed at a program that has ended would close the next one. Checked and sent with
    the server grabbed, so no other client's window can take the id in between. Returns whether
    it was sent; Failure-free: the caller says what a close not sent means."""
    x.XGrabServer(display)
    try:
        if window_pid(x, display, window) != pid:
            return False
        return send_protocol(x, display, window, "WM_DELETE_WINDOW", 0)
    finally:
        x.XUngrabServer(display)
        x.XSync(display, 0)
