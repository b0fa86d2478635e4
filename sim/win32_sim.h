// The Win32 subset the program uses, as the simulated desktop provides it on the
// host. Names, types and values follow the public Win32 documentation; every
// declaration here is our own. The behaviour lives in sim/*.cpp, the test-side
// controls in sim/desktop.h.
//
// Each file opens with the Win32 rules it models and the documentation pages
// they come from:
//   window_tree.cpp      classes, creating and destroying windows, parents,
//                        children and owners
//   message_loop.cpp     sending and posting, the queue (posted before input),
//                        GetMessageA/W, timers, TranslateMessage, typed
//                        characters in the "A" and "W" calls
//   def_window_proc.cpp  DefWindowProcA, window texts, closing
//   subclassing.cpp      window procedures and GWLP_WNDPROC
//   focus.cpp            showing, enabling, activation and focus
//   geometry.cpp         rectangles, frames, Z order, the screen
//   input.cpp            key state, hotkeys, key messages, the other program's
//                        paste, injected input and Wine's interleaving of it
//   clipboard.cpp        opening and owning the clipboard, delayed rendering,
//                        readers, global memory
//   edit.cpp             the EDIT control
//   msgbox.cpp           MessageBoxA/W and its modal loop, MessageBeep
//   gdi.cpp              painting, device contexts, GDI objects
//   resources.cpp        icons and cursors
//   codepage.cpp         MultiByteToWideChar and the ANSI code page
//   process.cpp          last error, the clock, Sleep, ExitProcess
//   desktop.cpp          the driver face (sim/desktop.h); machine.h, the state
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Calling conventions: meaningful on 32-bit Windows only.
#define CALLBACK
#define WINAPI
#define APIENTRY
#define WINAPIV

// ---------------------------------------------------------------------------
// Basic types. LONG and DWORD are 32 bits, as on Windows (there they are long).
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef std::uint32_t DWORD;
typedef unsigned int UINT;
typedef int INT;
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef std::uint64_t ULONGLONG;
// Signed, so the high bit of a GetKeyState result makes the value negative: testing "< 0" asks
// whether the key is down, without a mask.
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
// UTF-16 code units, as on Windows (wchar_t is 32 bits on the host).
typedef char16_t WCHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void VOID;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef std::uintptr_t DWORD_PTR;
typedef ULONG_PTR SIZE_T;
// WPARAM is unsigned and LPARAM signed, both as wide as a pointer, so that a message can carry an
// address. A DWORD put into either is zero-extended, while a negative int put into an LPARAM keeps
// its sign.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
typedef BOOL* LPBOOL;
typedef UCHAR* PUCHAR;
typedef DWORD* PDWORD;
typedef void* PSID;
typedef WORD LANGID;
typedef DWORD LCID;
typedef DWORD LCTYPE;
// A plain void pointer, so the typed handles below convert to HANDLE by themselves but not back.
// LoadImageA returns a HANDLE, and its caller has to cast that to HICON.
typedef void* HANDLE;
typedef HANDLE* PHANDLE;

// Handles: each an opaque pointer type of its own, so that mixing them up does
// not compile. GDI objects share a base so that they pass where HGDIOBJ is taken.
struct vtsim_window_tag;
// These tags stay incomplete: a handle can be passed and compared but not dereferenced. The values
// behind them are numbers cast to pointers, such as kIconBase plus four times an index for an
// icon.
struct vtsim_instance_tag;
struct vtsim_icon_tag;
struct vtsim_cursor_tag;
struct vtsim_menu_tag;
struct vtsim_dc_tag;
struct vtsim_global_tag;
struct vtsim_layout_tag;
// The GDI tags have bodies because converting a derived pointer to a base pointer needs complete
// types. An HFONT therefore passes as an HGDIOBJ, and what SelectObject returns needs a cast to
// become an HFONT again.
struct vtsim_gdi_object {};
struct vtsim_brush_tag : vtsim_gdi_object {};
struct vtsim_font_tag : vtsim_gdi_object {};
struct vtsim_region_tag : vtsim_gdi_object {};
struct vtsim_pen_tag : vtsim_gdi_object {};
struct vtsim_bitmap_tag : vtsim_gdi_object {};

typedef vtsim_window_tag* HWND;
typedef vtsim_instance_tag* HINSTANCE;
typedef HINSTANCE HMODULE;  // one and the same on Windows too
typedef vtsim_icon_tag* HICON;
typedef vtsim_cursor_tag* HCURSOR;
typedef vtsim_menu_tag* HMENU;
typedef vtsim_dc_tag* HDC;
typedef vtsim_global_tag* HGLOBAL;
typedef HGLOBAL HLOCAL;
typedef vtsim_layout_tag* HKL;
typedef vtsim_gdi_object* HGDIOBJ;
typedef vtsim_brush_tag* HBRUSH;
typedef vtsim_font_tag* HFONT;
typedef vtsim_region_tag* HRGN;
typedef vtsim_pen_tag* HPEN;
typedef vtsim_bitmap_tag* HBITMAP;

// A value of this type read through GWLP_WNDPROC is a cookie and not the procedure's address. Hand
// it to CallWindowProcA or CallWindowProcW; calling it directly aborts the test.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// ---------------------------------------------------------------------------
// Structures.
struct RECT {
  LONG left;
  LONG top;
  // The right and bottom edges lie just outside the rectangle, so the width is right - left: left
  // 10 and right 30 cover pixels 10 to 29, which is 20 pixels.
  LONG right;
  LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

// Two LONGs in the same order as half a RECT, which is why callers of MapWindowPoints may pass a
// RECT as two points.
struct POINT {
  LONG x;
  LONG y;
};
typedef POINT* LPPOINT;

struct SIZE {
  LONG cx;
  LONG cy;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // A 32-bit millisecond count that wraps. Subtract two of them as DWORDs to get an interval
  // across the wrap: 0x00000010 - 0xFFFFFFF0 is 0x20, or 32 ms.
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  // Bytes reserved in each window of the class, reached by indexes from 0 up in GetWindowLongPtrA.
  // The whole 8-byte value has to fit: with 16 extra bytes, index 8 works and index 9 fails with
  // ERROR_INVALID_INDEX.
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // Takes a brush, or a COLOR_ index plus one cast to HBRUSH. The added one keeps COLOR_SCROLLBAR,
  // which is 0, apart from a null brush; COLOR_WINDOW is passed as 6.
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
typedef WNDCLASSA* LPWNDCLASSA;

struct WNDCLASSEXA {
  // The caller sets this to sizeof(WNDCLASSEXA) before registering; WNDCLASSA has no such field.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};

// What lParam points to in WM_NCCREATE and WM_CREATE. The position and size stand in the reverse
// order of CreateWindowExA's arguments (cy, cx, y, x), so fill or read them by name and not by
// position.
struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  // Signed here although the style argument is a DWORD: WS_POPUP sets the top bit and makes the
  // value negative. Cast to DWORD before comparing or widening it.
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCTA* LPCREATESTRUCTA;

// Same layout as CREATESTRUCTA, as the two string pointers differ in the type pointed to but not
// in size.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCTW* LPCREATESTRUCTW;

// BeginPaint fills this and EndPaint wants the same one back, so keep it unchanged between the two
// calls.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// ---------------------------------------------------------------------------
// Macros.
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// The result is unsigned. A signed coordinate needs a cast to short first: HIWORD(0xFFF60014) is
// 65526, which as a short is -10.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define MAKEWORD(a, b) \
  ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
// The first argument becomes the low half. The high half is widened to DWORD before the shift,
// which keeps the shift out of the sign bit of an int. MAKELONG(20, -10) has the bits 0xFFF60014.
#define MAKELONG(a, b) \
  ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// The DWORD step in between stops sign extension to 64 bits: MAKELPARAM(20, -10) is
// 0x00000000FFF60014, where a direct cast from LONG would fill the upper half with ones.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// Red goes in the lowest byte, the reverse of the usual hex notation for colours: RGB(0x11, 0x22,
// 0x33) is 0x00332211.
#define RGB(r, g, b) \
  ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))
// Carries a 16-bit number in a pointer that must not be dereferenced. The WORD cast drops higher
// bits, so 65537 would become 1.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
// True for a pointer whose value is below 65536, and that includes null. The loaders in
// sim/resources.cpp therefore test for null separately before they treat a name as a number.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))

// ---------------------------------------------------------------------------
// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
// The low word of wParam holds the WA_ value and the high word tells whether the window is
// minimized, so compare LOWORD(wParam) and not the whole wParam.
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
// Comes back for as long as part of the window is invalid. BeginPaint validates it, so a handler
// that returns without calling it, or without passing the message on, is asked again and again.
#define WM_PAINT 0x000F
// A request that a procedure may refuse by returning without destroying the window; DefWindowProcA
// answers it with DestroyWindow.
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// Ends the message loop by making GetMessageA return 0. It belongs to the thread's queue and is
// not dispatched to a window procedure.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_THEMECHANGED 0x031A
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_INPUTLANGCHANGE 0x0051
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_DISPLAYCHANGE 0x007E
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
// Arrives before WM_CREATE, and returning FALSE abandons the creation. Per-window data is commonly
// attached here, through lpCreateParams and GWLP_USERDATA.
#define WM_NCCREATE 0x0081
// The last message a window gets, after WM_DESTROY and after its children are gone, so data that
// the procedure still reads is freed here and not earlier.
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
// A range bound for message filters with the same value as WM_KEYDOWN. The two cannot both be case
// labels in one switch; the same goes for WM_MOUSEFIRST and WM_MOUSEMOVE.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
// Made by TranslateMessage from a key press, so a loop that dispatches without translating gets
// WM_KEYDOWN but no typed characters.
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_UNICHAR 0x0109
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
// From a control, the low word of wParam is its ID, the high word its notification code, and
// lParam its window. EN_CHANGE from control 100 comes with wParam 0x03000064.
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
// Low in priority and not stacked up: on Windows, several periods that pass while the program is
// busy give one message. Measure time with the tick count and not by counting these.
#define WM_TIMER 0x0113
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MOUSELAST 0x020E
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
// Asks the clipboard owner for data it promised by passing null to SetClipboardData. The owner
// answers with SetClipboardData and does not open the clipboard, which the reader already holds
// open.
#define WM_RENDERFORMAT 0x0305
// Sent to the clipboard owner before it is destroyed. Unlike for WM_RENDERFORMAT, the handler has
// to open the clipboard itself, and should check that it is still the owner.
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307
#define WM_HOTKEY 0x0312
// From here up to 0x7FFF the numbers are private to a window class, so controls of different
// classes may use the same one. Messages for the whole application start at WM_APP.
#define WM_USER 0x0400
#define WM_APP 0x8000

// Edit control messages and notifications.
#define EM_GETSEL 0x00B0
// Start 0 with end -1 selects the whole text; a start of -1 removes the selection.
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_SCROLL 0x00B5
#define EM_LINESCROLL 0x00B6
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
// Takes a character index, not a line number. For the length of line n, first ask EM_LINEINDEX for
// the index at which that line starts.
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_LINEFROMCHAR 0x00C9
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF
#define EM_SETMARGINS 0x00D3
#define EM_GETLIMITTEXT 0x00D5
// Notification codes reuse message numbers: EN_SETFOCUS equals WM_KEYDOWN and EN_CHANGE equals
// WM_CUT. They do not clash because they travel in the high word of WM_COMMAND's wParam.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501

// ---------------------------------------------------------------------------
// Window styles.
#define WS_OVERLAPPED 0x00000000
// The top bit of a DWORD. GetWindowLongPtrA returns the style by way of a signed LONG, so a
// popup's style comes back as a negative 64-bit number; cast it to DWORD before comparing.
#define WS_POPUP 0x80000000
#define WS_CHILD 0x40000000
#define WS_MINIMIZE 0x20000000
#define WS_VISIBLE 0x10000000
#define WS_DISABLED 0x08000000
#define WS_CLIPSIBLINGS 0x04000000
#define WS_CLIPCHILDREN 0x02000000
#define WS_MAXIMIZE 0x01000000
// Two bits, WS_BORDER and WS_DLGFRAME together. A window with a plain border passes a non-zero
// test, so check (style & WS_CAPTION) == WS_CAPTION.
#define WS_CAPTION 0x00C00000
#define WS_BORDER 0x00800000
#define WS_DLGFRAME 0x00400000
#define WS_VSCROLL 0x00200000
#define WS_HSCROLL 0x00100000
#define WS_SYSMENU 0x00080000
#define WS_THICKFRAME 0x00040000
#define WS_GROUP 0x00020000
#define WS_TABSTOP 0x00010000
// Same bit as WS_GROUP, just as WS_MAXIMIZEBOX shares its bit with WS_TABSTOP. The box meaning
// applies to windows with a caption and the other to controls.
#define WS_MINIMIZEBOX 0x00020000
#define WS_MAXIMIZEBOX 0x00010000
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_CHILDWINDOW WS_CHILD
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001
#define WS_EX_NOPARENTNOTIFY 0x00000004
#define WS_EX_TOPMOST 0x00000008
#define WS_EX_ACCEPTFILES 0x00000010
#define WS_EX_TRANSPARENT 0x00000020
#define WS_EX_MDICHILD 0x00000040
#define WS_EX_TOOLWINDOW 0x00000080
#define WS_EX_WINDOWEDGE 0x00000100
#define WS_EX_CLIENTEDGE 0x00000200
#define WS_EX_CONTEXTHELP 0x00000400
#define WS_EX_RIGHT 0x00001000
// Zero, like WS_EX_LTRREADING and WS_EX_RIGHTSCROLLBAR: these name the default and cannot be
// tested with &. Test for the opposite flag instead.
#define WS_EX_LEFT 0x00000000
#define WS_EX_RTLREADING 0x00002000
#define WS_EX_LTRREADING 0x00000000
#define WS_EX_LEFTSCROLLBAR 0x00004000
#define WS_EX_RIGHTSCROLLBAR 0x00000000
#define WS_EX_CONTROLPARENT 0x00010000
#define WS_EX_STATICEDGE 0x00020000
#define WS_EX_APPWINDOW 0x00040000
#define WS_EX_LAYERED 0x00080000
#define WS_EX_NOINHERITLAYOUT 0x00100000
#define WS_EX_LAYOUTRTL 0x00400000
#define WS_EX_COMPOSITED 0x02000000
#define WS_EX_NOACTIVATE 0x08000000
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
#define WS_EX_PALETTEWINDOW (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST)

#define ES_LEFT 0x0000
#define ES_CENTER 0x0001
#define ES_RIGHT 0x0002
#define ES_MULTILINE 0x0004
#define ES_UPPERCASE 0x0008
#define ES_LOWERCASE 0x0010
#define ES_PASSWORD 0x0020
#define ES_AUTOVSCROLL 0x0040
#define ES_AUTOHSCROLL 0x0080
#define ES_NOHIDESEL 0x0100
#define ES_OEMCONVERT 0x0400
#define ES_READONLY 0x0800
#define ES_WANTRETURN 0x1000
#define ES_NUMBER 0x2000

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000
#define CS_DROPSHADOW 0x00020000

// Window data indices. As in a 64-bit build, the pointer-sized ones exist only
// in their GWLP_ form.
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
// The same number as GWLP_ID. GetWindowLongA does not refuse it, so the 32-bit call reads the ID
// cut down to a LONG.
#define GWL_ID (-12)
// The fixed fields have negative indexes so that they cannot collide with the window's extra
// bytes, which count up from 0.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
// Reads as the parent of a child window and as the owner of other windows. Writing it replaces the
// owner of a window that is not a child; a child's parent link stays as it was, so it does not
// work as SetParent.
#define GWLP_HWNDPARENT (-8)
// A stored 0 and a failed call both read as 0. To tell them apart, call SetLastError(0) first and
// look at GetLastError afterwards, since a successful read leaves the code alone.
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// Most of these flags switch something off: without SWP_NOSIZE, SWP_NOMOVE and SWP_NOZORDER, a
// call applies the size, position and insertAfter it was given, zeros included.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
// Windows keeps the old frame after a style change until SetWindowPos is called with this flag.
#define SWP_FRAMECHANGED 0x0020
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000

// Null has several meanings by place: the top of the Z order as insertAfter, and the desktop as
// HWND_DESKTOP. The other values here are markers too, and no window stands behind them.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_MESSAGE ((HWND)-3)
#define HWND_DESKTOP ((HWND)0)
#define HWND_BROADCAST ((HWND)0xffff)

// The lowest int. Test for it before doing arithmetic on a position or size, as subtracting from
// it overflows.
#define CW_USEDEFAULT ((int)0x80000000)

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6

// Gives the real parent, unlike GetParent, which for a popup gives the owner.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// Windows uses the low four bits of wParam for itself, so compare (wParam & 0xFFF0): 0xF063 still
// means SC_CLOSE.
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120

#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4
#define HTCLIENT 1

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
#define QS_KEY 0x0001
#define QS_MOUSE 0x0006
#define QS_PAINT 0x0020
#define QS_RAWINPUT 0x0400
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
// Comes to 0x04FF. Leaving QS_SENDMESSAGE or QS_TIMER out of a wake mask lets a wait sleep on
// through that kind of work.
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)
// The QS_ bits move to the high word so that they can be combined with PM_REMOVE and PM_NOYIELD in
// one argument: this one is 0x00400000 and the next 0x00980000.
#define PM_QS_SENDMESSAGE (QS_SENDMESSAGE << 16)
#define PM_QS_POSTMESSAGE ((QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16)
#define INFINITE 0xFFFFFFFF
// MsgWaitForMultipleObjects reports waiting messages as this value plus the number of handles, so
// with no handles the message result is WAIT_OBJECT_0 itself.
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFF

// System metrics.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXPADDEDBORDER 92

#define SPI_SETDESKWALLPAPER 0x0014
#define SPI_GETWORKAREA 0x0030
#define SPI_SETHIGHCONTRAST 0x0043  // the wParam of the WM_SETTINGCHANGE it sends

// Images and resources.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_LOADFROMFILE 0x00000010
// Matters when cx or cy is 0. LoadImageA in sim/resources.cpp then uses 32, whether or not the
// flag is given.
#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000
#define ICON_SMALL 0
#define ICON_BIG 1
#define ICON_SMALL2 2
// Needs a null instance: LoadCursorA here refuses a module together with a numbered name.
// IDI_APPLICATION has the same number, so the function called decides between cursor and icon.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_ERROR MAKEINTRESOURCEA(32513)
#define IDI_WARNING MAKEINTRESOURCEA(32515)
#define IDI_INFORMATION MAKEINTRESOURCEA(32516)

// GDI.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

#define TRANSPARENT 1
#define OPAQUE 2
// Its top byte is set, so no value made by RGB equals it and it can serve as an error result.
#define CLR_INVALID 0xFFFFFFFF

#define ERROR 0
// An empty region is a success. Test region results against ERROR (0) for failure, not against
// NULLREGION.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR

#define LOGPIXELSX 88
#define LOGPIXELSY 90

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Takes effect together with DT_SINGLELINE; several lines have to be measured and placed by the
// caller.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures and writes the size back into the rectangle without drawing. Use a copy if the original
// rectangle is still needed for the real call.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

// Message boxes.
#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
// The button sets are numbers and not flags: MB_OKCANCEL | MB_ABORTRETRYIGNORE is 3, which is this
// set. Mask with MB_TYPEMASK and compare for equality.
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_CANCELTRYCONTINUE 0x00000006
#define MB_ICONHAND 0x00000010
#define MB_ICONQUESTION 0x00000020
// Contains the bits of both MB_ICONHAND and MB_ICONQUESTION, so an icon is recognised by (type &
// MB_ICONMASK) == value and not by a single bit.
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONASTERISK 0x00000040
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000
#define MB_DEFBUTTON2 0x00000100
#define MB_DEFBUTTON3 0x00000200
#define MB_DEFBUTTON4 0x00000300
#define MB_APPLMODAL 0x00000000
#define MB_SYSTEMMODAL 0x00001000
#define MB_TASKMODAL 0x00002000
#define MB_HELP 0x00004000
#define MB_NOFOCUS 0x00008000
#define MB_SETFOREGROUND 0x00010000
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000
#define MB_TOPMOST 0x00040000
#define MB_RIGHT 0x00080000
#define MB_RTLREADING 0x00100000
#define MB_TYPEMASK 0x0000000F
#define MB_ICONMASK 0x000000F0
#define MB_DEFMASK 0x00000F00
#define MB_MODEMASK 0x00003000

// The answers start at 1, which leaves 0 for a message box that could not be shown.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// Hotkeys and keys.
#define MOD_ALT 0x0001
#define MOD_CONTROL 0x0002
#define MOD_SHIFT 0x0004
#define MOD_WIN 0x0008
#define MOD_NOREPEAT 0x4000

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
// Letters and digits have no VK_ names: their codes are the characters 'A' to 'Z' and '0' to '9'.
// Lower-case letters do not work, since 'a' is 0x61, the code of VK_NUMPAD1.
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F
#define VK_F17 0x80
#define VK_F18 0x81
#define VK_F19 0x82
#define VK_F20 0x83
#define VK_F21 0x84
#define VK_F22 0x85
#define VK_F23 0x86
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// The sided codes are for asking about key state. Key messages carry the plain VK_SHIFT,
// VK_CONTROL and VK_MENU in wParam.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_PACKET 0xE7
#define VK_OEM_102 0xE2

#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
// The character goes in wScan as a UTF-16 unit, with wVk 0. A character beyond 16 bits takes two
// units, sent as separate events.
#define KEYEVENTF_UNICODE 0x0004
#define KEYEVENTF_SCANCODE 0x0008
#define INPUT_MOUSE 0
#define INPUT_KEYBOARD 1
#define INPUT_HARDWARE 2

struct KEYBDINPUT {
  WORD wVk;
  WORD wScan;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};

// Only keyboard input is modelled; the mouse and hardware members are left out.
struct INPUT {
  // Says which union member is valid; for ki it must be INPUT_KEYBOARD. With the mouse member left
  // out, the struct is 32 bytes on a 64-bit host and smaller than on Windows, so pass
  // sizeof(INPUT) to SendInput and not a fixed number.
  DWORD type;
  union {
    KEYBDINPUT ki;
  };
};
typedef INPUT* LPINPUT;

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3
#define MAPVK_VK_TO_VSC_EX 4

// Code pages.
#define CP_ACP 0
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
// Makes malformed text fail with ERROR_NO_UNICODE_TRANSLATION. Without it, bad bytes are replaced
// or dropped and the call still succeeds.
#define MB_ERR_INVALID_CHARS 0x00000008

// Processes and their integrity levels.
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define TOKEN_QUERY 0x0008
#define SECURITY_MANDATORY_LOW_RID 0x1000
// The level integrityOf gives the program's own process. The levels rise with privilege, so
// compare them with < and > to see which process stands higher.
#define SECURITY_MANDATORY_MEDIUM_RID 0x2000
#define SECURITY_MANDATORY_HIGH_RID 0x3000
#define SECURITY_MANDATORY_SYSTEM_RID 0x4000
// GetTokenInformation here answers TokenIntegrityLevel; TokenUser fails with
// ERROR_INVALID_PARAMETER.
enum TOKEN_INFORMATION_CLASS { TokenUser = 1, TokenIntegrityLevel = 25 };
struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};
// Sid points into the buffer the caller passed to GetTokenInformation, right behind this struct.
// Copying the struct alone leaves the pointer tied to that buffer, which must outlive its use.
struct TOKEN_MANDATORY_LABEL {
  SID_AND_ATTRIBUTES Label;
};
// Stands for an unknown signature. Cast the result of GetProcAddress to the function's real type
// before calling it.
typedef INT_PTR(WINAPI* FARPROC)();

// Locales.
#define MAKELANGID(primary, sub) (static_cast<WORD>((static_cast<WORD>(sub) << 10) | (primary)))
// The low 10 bits are the language and the upper 6 the region: 0x0804 splits into primary 4 and
// sub 2.
#define PRIMARYLANGID(lang) (static_cast<WORD>(lang) & 0x3FF)
#define SUBLANGID(lang) (static_cast<WORD>(lang) >> 10)
#define SORT_DEFAULT 0x0
#define MAKELCID(lang, sort)                                                \
  (static_cast<DWORD>((static_cast<DWORD>(static_cast<WORD>(sort)) << 16) | \
                      static_cast<WORD>(lang)))
#define LANGIDFROMLCID(lcid) (static_cast<WORD>(lcid))
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
// Makes GetLocaleInfoA write a DWORD instead of digits, so the size passed is 4 and the buffer has
// to be aligned for a DWORD.
#define LOCALE_RETURN_NUMBER 0x20000000

// Clipboard and global memory.
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_OEMTEXT 7
#define CF_DIB 8
// UTF-16 text ended by a NUL. Look for the terminator within GlobalSize, as the block may be
// larger than the text.
#define CF_UNICODETEXT 13
#define CF_HDROP 15
#define CF_LOCALE 16

#define GMEM_FIXED 0x0000
// The handle is not an address: GlobalLock gives the pointer. Blocks passed to SetClipboardData
// have to be of this kind.
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// Error codes (GetLastError).
#define ERROR_SUCCESS 0
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_OUTOFMEMORY 14
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_NOT_LOCKED 158
#define ERROR_NOACCESS 998
#define ERROR_INVALID_FLAGS 1004
#define ERROR_NO_UNICODE_TRANSLATION 1113
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_INVALID_MENU_HANDLE 1401
#define ERROR_INVALID_GW_COMMAND 1405
#define ERROR_TLW_WITH_WSCHILD 1406
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#define ERROR_WINDOW_OF_OTHER_THREAD 1408
#define ERROR_HOTKEY_ALREADY_REGISTERED 1409
#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_CLASS_DOES_NOT_EXIST 1411
#define ERROR_INVALID_INDEX 1413
#define ERROR_CLIPBOARD_NOT_OPEN 1418
#define ERROR_HOTKEY_NOT_REGISTERED 1419
// LoadImageA checks the type and LR_LOADFROMFILE before the name, so a call that is wrong in both
// reports this code.
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814

// ---------------------------------------------------------------------------
// Functions.

// Errors, process, time.
DWORD WINAPI GetLastError();
// Set 0 before a call whose 0 result may be either a value or a failure, such as
// SetWindowLongPtrA; a success does not clear an older code.
void WINAPI SetLastError(DWORD code);
// Keeps the no-return promise by throwing sim::ProcessExit. Unlike on Windows, destructors run as
// the stack unwinds, and a catch (...) in between would swallow the exit.
[[noreturn]] void WINAPI ExitProcess(UINT exitCode);
// Moves the shared clock to the tick at or after the due time. With a 16 ms tick and the clock at
// 100, Sleep(10) is due at 110 and ends at 112; a due time already on a tick gains nothing.
// Sleep(0) leaves the clock alone.
void WINAPI Sleep(DWORD milliseconds);
DWORD WINAPI GetTickCount();
ULONGLONG WINAPI GetTickCount64();
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
// Returns the thread ID, which here is the process ID plus one, and 0 for a dead window. The
// process ID goes through the pointer, which may be null.
DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
struct GUITHREADINFO {
  // Set to sizeof(GUITHREADINFO) by the caller before GetGUIThreadInfo.
  DWORD cbSize;
  DWORD flags;
  HWND hwndActive;
  HWND hwndFocus;
  HWND hwndCapture;
  HWND hwndMenuOwner;
  HWND hwndMoveSize;
  HWND hwndCaret;
  RECT rcCaret;
};
typedef GUITHREADINFO* PGUITHREADINFO;
BOOL WINAPI GetGUIThreadInfo(DWORD threadId, PGUITHREADINFO info);
DWORD WINAPI GetCurrentProcessId();
// A pseudo handle, -1, which OpenProcessToken maps to the program's own process. It needs no
// CloseHandle.
HANDLE WINAPI GetCurrentProcess();
// First step of reading another process's integrity level: this handle goes to OpenProcessToken,
// whose token goes to GetTokenInformation. It succeeds for the program itself and for a process
// that has a window on the desktop; others get ERROR_INVALID_PARAMETER.
HANDLE WINAPI OpenProcess(DWORD access, BOOL inherit, DWORD processId);
BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
// Meant to be called twice. With a null buffer it stores the size needed and fails with
// ERROR_INSUFFICIENT_BUFFER: 28 on a 64-bit host, 16 for the label and 12 for the SID. The second
// call fills the buffer.
BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID info,
                                DWORD length, PDWORD returned);
PUCHAR WINAPI GetSidSubAuthorityCount(PSID sid);
// The simulated SID has a single sub-authority, so the index is ignored. Callers still pass the
// count minus one, which is where Windows keeps the level.
PDWORD WINAPI GetSidSubAuthority(PSID sid, DWORD index);
BOOL WINAPI CloseHandle(HANDLE handle);
int WINAPI lstrlenA(LPCSTR text);
// Works on magnitudes and adds half the divisor before dividing, then restores the sign: 10 * 96 /
// 72 is (960 + 36) / 72, which gives 13. A true result of -1 looks the same as the error value.
int WINAPI MulDiv(int number, int numerator, int denominator);

// Classes and windows.
ATOM WINAPI RegisterClassA(const WNDCLASSA* wc);
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc);
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wc);
int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int bufferSize);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
// The record stays in the icon list, marked destroyed, so handles keep their index and a second
// call is noticed. LoadIconA and LoadImageA add a new record per successful call.
BOOL WINAPI DestroyIcon(HICON icon);
// For a child window the menu argument is the control ID cast to HMENU. The window procedure
// already runs during the call, before the caller has the returned handle.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
BOOL WINAPI IsWindowUnicode(HWND hwnd);
LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Turns a cookie back into its procedure and calls it; an ordinary address passes through
// unchanged. A null procedure gives 0.
LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI DestroyWindow(HWND hwnd);
BOOL WINAPI IsWindow(HWND hwnd);
BOOL WINAPI IsWindowVisible(HWND hwnd);
BOOL WINAPI IsWindowEnabled(HWND hwnd);
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable);
BOOL WINAPI IsChild(HWND parent, HWND hwnd);
BOOL WINAPI IsIconic(HWND hwnd);
HWND WINAPI GetParent(HWND hwnd);
HWND WINAPI GetAncestor(HWND hwnd, UINT flags);
HWND WINAPI GetWindow(HWND hwnd, UINT command);
HWND WINAPI GetDlgItem(HWND dialog, int id);
int WINAPI GetDlgCtrlID(HWND hwnd);
HWND WINAPI GetDesktopWindow();
LONG WINAPI GetWindowLongA(HWND hwnd, int index);
// A style passes through DWORD on its way to the shared setter, and the old one comes back as a
// LONG.
LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value);
LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index);
// To subclass, keep the returned cookie and forward unhandled messages with CallWindowProcA;
// setting the cookie again restores the old procedure. At most 64 distinct procedures can have
// cookies at a time, after which the test fails.
LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index);
// Differs from the "A" call in one effect: replacing GWLP_WNDPROC marks the window as Unicode.
// Other indexes leave that mark alone.
LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI ShowWindow(HWND hwnd, int command);
BOOL WINAPI UpdateWindow(HWND hwnd);
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect);
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point);
BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point);
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
int WINAPI GetSystemMetrics(int index);
BOOL WINAPI SystemParametersInfoA(UINT action, UINT param, LPVOID data, UINT winIni);
int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int bufferSize);
int WINAPI GetWindowTextLengthA(HWND hwnd);
int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int bufferSize);
int WINAPI GetWindowTextLengthW(HWND hwnd);
BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text);

// Messages.
LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Has three results despite the BOOL: positive for a message, 0 for WM_QUIT and -1 for an error.
// Loop while the result is > 0, as a plain truth test would run on after an error.
BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
LRESULT WINAPI DispatchMessageW(const MSG* msg);
void WINAPI PostQuitMessage(int exitCode);
LONG WINAPI GetMessageTime();
BOOL WINAPI InSendMessage();
// With a null window Windows ignores the ID and returns a new one, which is the one KillTimer
// needs.
UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id);

// Activation, focus, keyboard.
HWND WINAPI GetFocus();
HWND WINAPI SetFocus(HWND hwnd);
HWND WINAPI GetActiveWindow();
HWND WINAPI SetActiveWindow(HWND hwnd);
HWND WINAPI GetForegroundWindow();
BOOL WINAPI SetForegroundWindow(HWND hwnd);
SHORT WINAPI GetKeyState(int vk);
SHORT WINAPI GetAsyncKeyState(int vk);
void WINAPI keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extraInfo);
UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size);
DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                       DWORD milliseconds, DWORD wakeMask);
HKL WINAPI GetKeyboardLayout(DWORD threadId);
// The low byte is the key and the high byte the modifiers (1 Shift, 2 Ctrl, 4 Alt): 0x0141 is
// Shift+A. A result of -1 means the layout has no key for the character.
SHORT WINAPI VkKeyScanExA(CHAR ch, HKL layout);
SHORT WINAPI VkKeyScanA(CHAR ch);
UINT WINAPI MapVirtualKeyA(UINT code, UINT mapType);
UINT WINAPI MapVirtualKeyExW(UINT code, UINT mapType, HKL layout);
BOOL WINAPI RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
BOOL WINAPI UnregisterHotKey(HWND hwnd, int id);

// Painting and GDI.
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
int WINAPI GetClipBox(HDC dc, LPRECT rect);
BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL WINAPI SetRectEmpty(LPRECT rect);
BOOL WINAPI IsRectEmpty(const RECT* rect);
BOOL WINAPI EqualRect(const RECT* a, const RECT* b);
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
BOOL WINAPI PtInRect(const RECT* rect, POINT point);
BOOL WINAPI CopyRect(LPRECT dst, const RECT* src);
HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
HRGN WINAPI CreateRectRgnIndirect(const RECT* rect);
// Windows copies the region, so the caller still owns it and deletes it.
int WINAPI SelectClipRgn(HDC dc, HRGN region);
BOOL WINAPI FillRgn(HDC dc, HRGN region, HBRUSH brush);
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HGDIOBJ WINAPI GetStockObject(int index);
DWORD WINAPI GetSysColor(int index);
HBRUSH WINAPI GetSysColorBrush(int index);
BOOL WINAPI DeleteObject(HGDIOBJ object);
// Returns the object it replaces. Select that one back before deleting the new one, because an
// object must not be deleted while a device context holds it.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
int WINAPI SetBkMode(HDC dc, int mode);
int WINAPI GetBkMode(HDC dc);
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC dc);
COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
COLORREF WINAPI GetBkColor(HDC dc);
int WINAPI DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
HDC WINAPI GetDC(HWND hwnd);
// Pairs with GetDC; a context from CreateCompatibleDC goes to DeleteDC instead.
int WINAPI ReleaseDC(HWND hwnd, HDC dc);
int WINAPI GetDeviceCaps(HDC dc, int index);

// Message boxes and sounds.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
BOOL WINAPI MessageBeep(UINT type);

// Text in code pages.
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide,
                               int wideCount);
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR text,
                               int bytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);
UINT WINAPI GetACP();
LCID WINAPI GetUserDefaultLCID();
int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);

// Clipboard.
BOOL WINAPI OpenClipboard(HWND owner);
BOOL WINAPI CloseClipboard();
// Makes the window that opened the clipboard its owner, so it comes after OpenClipboard and before
// SetClipboardData.
BOOL WINAPI EmptyClipboard();
// On success the block belongs to the system and must not be freed or written; on failure the
// caller still has to free it.
HANDLE WINAPI SetClipboardData(UINT format, HANDLE data);
// The clipboard keeps ownership: copy the data out before CloseClipboard and do not free the
// handle.
HANDLE WINAPI GetClipboardData(UINT format);
BOOL WINAPI IsClipboardFormatAvailable(UINT format);
HWND WINAPI GetOpenClipboardWindow();
UINT WINAPI RegisterClipboardFormatA(LPCSTR name);
HWND WINAPI GetClipboardOwner();
int WINAPI CountClipboardFormats();
UINT WINAPI EnumClipboardFormats(UINT format);

// Global memory. The HANDLE forms take what GetClipboardData gives.
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID WINAPI GlobalLock(HGLOBAL block);
// Returns FALSE when the last lock is released, which is no failure: GetLastError is then
// NO_ERROR.
BOOL WINAPI GlobalUnlock(HGLOBAL block);
HGLOBAL WINAPI GlobalFree(HGLOBAL block);
SIZE_T WINAPI GlobalSize(HGLOBAL block);
// The cast picks the HGLOBAL overload, an exact match, so this does not call itself.
inline LPVOID GlobalLock(HANDLE block) { return GlobalLock(static_cast<HGLOBAL>(block)); }
inline BOOL GlobalUnlock(HANDLE block) { return GlobalUnlock(static_cast<HGLOBAL>(block)); }
inline SIZE_T GlobalSize(HANDLE block) { return GlobalSize(static_cast<HGLOBAL>(block)); }

// ---------------------------------------------------------------------------
// Per-monitor DPI and fonts the program makes (sim/display.cpp). The DPI calls
// exist from Windows 10 on: a program finds them with GetProcAddress on
// user32.dll, which finds nothing on a simulated Windows 7.

#define WM_DPICHANGED 0x02E0
#define WM_GETDPISCALEDSIZE 0x02E4
// The DPI at which sizes are unscaled: at 144, a length of 100 becomes MulDiv(100, 144, 96) = 150.
#define USER_DEFAULT_SCREEN_DPI 96
#define SPI_GETICONTITLELOGFONT 0x001F
#define LF_FACESIZE 32
#define DEFAULT_CHARSET 1
#define GB2312_CHARSET 134
#define FW_NORMAL 400

// The same font description with the face name in either character set.
template <typename Char>
struct LogFont {
  // Negative asks for a character height and positive for a cell height. For points use
  // -MulDiv(points, dpi, 72): 9 points at 96 DPI is -12.
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // Room for 31 characters and the terminator. Its element size makes LOGFONTA 60 bytes and
  // LOGFONTW 92, so a size passed with one must not describe the other.
  Char lfFaceName[LF_FACESIZE];
};
using LOGFONTA = LogFont<CHAR>;
using LOGFONTW = LogFont<WCHAR>;

#define WHITENESS 0x00FF0062

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font);
// A memory device context and a bitmap to draw a text on by itself.
HDC WINAPI CreateCompatibleDC(HDC dc);
BOOL WINAPI DeleteDC(HDC dc);
// Base the bitmap on a window's or screen's context: a fresh memory context holds a monochrome
// bitmap, and a bitmap compatible with it would be monochrome too.
HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
COLORREF WINAPI GetPixel(HDC dc, int x, int y);
int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);
// Found through GetProcAddress(GetModuleHandleA("user32.dll"), name).
UINT WINAPI GetDpiForWindow(HWND hwnd);
// Works with the wide LOGFONTW, although SystemParametersInfoA fills a LOGFONTA for the same
// action.
BOOL WINAPI SystemParametersInfoForDpi(UINT action, UINT param, LPVOID data, UINT winIni, UINT dpi);
BOOL WINAPI AdjustWindowRectExForDpi(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi);
