#include "program/windows/input_box.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace tavirel::win32 {

namespace {

constexpr WORD kPromptId = 1001;
constexpr WORD kEditId = 1002;
// Predefined window classes in a dialog template.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;

// An in-memory DLGTEMPLATE: the header, then the items, each on a DWORD boundary.
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, short cx, short cy, std::wstring_view title, WORD points,
                 std::wstring_view face) {
    AddDword(style);
    AddDword(0);  // extended style
    countAt_ = words_.size();
    words_.push_back(0);  // number of items, filled in by Add
    AddShorts(0, 0, cx, cy);
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the standard dialog class
    AddString(title);
    words_.push_back(points);  // DS_SETFONT
    AddString(face);
  }

  void Add(WORD atom, WORD id, DWORD style, short x, short y, short cx, short cy,
           std::wstring_view text = {}) {
    if (words_.size() % 2 != 0) words_.push_back(0);
    AddDword(style | WS_CHILD | WS_VISIBLE);
    AddDword(0);
    AddShorts(x, y, cx, cy);
    words_.push_back(id);
    words_.push_back(0xFFFF);
    words_.push_back(atom);
    AddString(text);
    words_.push_back(0);  // no creation data
    ++words_[countAt_];
  }

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void AddDword(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  }
  void AddShorts(short a, short b, short c, short d) {
    for (short value : {a, b, c, d}) words_.push_back(static_cast<WORD>(value));
  }
  void AddString(std::wstring_view text) {
    words_.insert(words_.end(), text.begin(), text.end());
    words_.push_back(0);
  }

  std::vector<WORD> words_;  // the heap keeps it DWORD-aligned
  std::size_t countAt_ = 0;
};

struct DialogState {
  const InputBoxRequest* request;
  Text answer;
};

INT_PTR ReceiveInputBoxMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  {
    switch (message) {
      case WM_INITDIALOG: {
        // Once, as the box is made: another program's would give it a state
        // of its own choosing.
        if (::GetWindowLongPtrW(dialog, DWLP_USER) != 0) return FALSE;
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto* state = reinterpret_cast<DialogState*>(lParam);
        const std::wstring prompt = Wide(state->request->prompt);
        const std::wstring text = Wide(state->request->defaultText);
        ::SetDlgItemTextW(dialog, kPromptId, prompt.c_str());
        ::SetDlgItemTextW(dialog, kEditId, text.c_str());
        for (const int item : {int{kEditId}, IDOK, IDCANCEL, int{kPromptId}}) {
          GuardStandardControl(::GetDlgItem(dialog, item));
        }
        HWND edit = ::GetDlgItem(dialog, kEditId);
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
        ::SetFocus(edit);
        return FALSE;  // the focus is set
      }
      case WM_SYSCOMMAND:
      case WM_CONTEXTMENU:
      case kPopUpSystemMenu:
      case WM_SETREDRAW: {
        // No menu while it takes no answer (its loop would keep the keys),
        // nor hidden behind the program's back.
        const auto* state = reinterpret_cast<DialogState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
        if (!state || !state->request->takesAnswer || state->request->takesAnswer()) return FALSE;
        ::SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      case WM_COMMAND: {
        auto* state = reinterpret_cast<DialogState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
        const WORD id = LOWORD(wParam);
        if ((id == IDOK || id == IDCANCEL) && state->request->takesAnswer &&
            !state->request->takesAnswer()) {
          return TRUE;
        }
        if (id == IDOK) {
          state->answer = WindowText(::GetDlgItem(dialog, kEditId));
          ::EndDialog(dialog, IDOK);
          return TRUE;
        }
        if (id == IDCANCEL) {  // Cancel, Esc and the close box
          state->answer.clear();
          ::EndDialog(dialog, IDCANCEL);
          return TRUE;
        }
        return FALSE;
      }
      default:
        return FALSE;
    }
  }
}

INT_PTR CALLBACK InputBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return AtTheEdge(
      u"a message to the input box",
      [&] { return ReceiveInputBoxMessage(dialog, message, wParam, lParam); },
      [&]() -> INT_PTR {
        ::EndDialog(dialog, IDCANCEL);  // as Cancel: nothing changes
        return TRUE;
      });
}

}  // namespace

Text RunInputBox(HINSTANCE module, HWND owner, const InputBoxRequest& request) {
  WORD points = 9;
  std::wstring face = L"MS Shell Dlg";
  if (request.font) {
    const LONG height = request.font->lfHeight;
    if (height != 0) {
      const double pixels = height < 0 ? -height : height * 0.8;  // cell height to em height
      points = static_cast<WORD>(std::lround(pixels * 72.0 / request.dpiY));
    }
    face = request.font->lfFaceName;
  }
  // Dialog units: a quarter of the font's average width across, an eighth of its height down.
  DialogTemplate dialog(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                        250, 88, Wide(request.title), points, face);
  // Created in this order, which is also the Tab order.
  dialog.Add(kEditAtom, kEditId, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 67, 236, 13);
  dialog.Add(kButtonAtom, IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 193, 7, 50, 14, L"确定");
  dialog.Add(kButtonAtom, IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 193, 25, 50, 14, L"取消");
  dialog.Add(kStaticAtom, kPromptId, SS_LEFT | SS_NOPREFIX, 7, 7, 178, 54);

  DialogState state{&request, Text()};
  const INT_PTR result = ::DialogBoxIndirectParamW(module, dialog.Get(), owner, &InputBoxProc,
                                                   reinterpret_cast<LPARAM>(&state));
  if (result != IDOK) return Text();
  return state.answer;
}

}  // namespace tavirel::win32
