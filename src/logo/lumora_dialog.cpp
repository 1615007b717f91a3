// The tool's dialog: a full-screen window with a heading, the chosen path,
// "OK" and "CLOSE", and the list of folders and logo files (name and type).
// A tap selects a row; "OK" or a double tap opens it.
#include <cstdio>
#include <string>

#include "logo/lumora.h"
#include "platform/config.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/window.h"

namespace {

constexpr int kRowHeight = 34;
constexpr plat::RECT kHeading{10, 1, 600, 50};
constexpr plat::RECT kFileLabel{20, 50, 100, 100};
constexpr plat::RECT kFileText{110, 50, 600, 100};
constexpr plat::RECT kOk{600, 30, 690, 90};
constexpr plat::RECT kClose{700, 30, 790, 90};
constexpr plat::RECT kList{10, 100, 790, 470};

LumoraBrowser g_browser;
int g_selected = -1;

bool Inside(const plat::RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void Text(plat::HDC dc, const std::string& text, plat::RECT r, uint32_t flags) {
  const std::u16string wide = plat::utf8_to_utf16(text);
  plat::DrawText(dc, wide.c_str(), static_cast<int>(wide.size()), &r, flags | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

void Fill(plat::HDC dc, const plat::RECT& r, plat::COLORREF colour) {
  plat::HBRUSH b = plat::CreateSolidBrush(colour);
  plat::FillRect(dc, &r, b);
  plat::DeleteObject(b);
}

void Paint(plat::HWND hwnd) {
  plat::PAINTSTRUCT ps;
  plat::HDC dc = plat::BeginPaint(hwnd, &ps);
  Fill(dc, plat::RECT{0, 0, 800, 480}, plat::RGB(236, 236, 236));
  plat::SetBkMode(dc, plat::TRANSPARENT);
  plat::SetTextColor(dc, plat::RGB(0, 0, 0));
  Text(dc, "Boot logo update for the head unit", kHeading, plat::DT_CENTER);
  Text(dc, "FILE:", kFileLabel, plat::DT_CENTER);
  Text(dc, g_browser.boundText, kFileText, plat::DT_LEFT);
  Fill(dc, kOk, plat::RGB(200, 200, 200));
  Text(dc, "OK", kOk, plat::DT_CENTER);
  Fill(dc, kClose, plat::RGB(200, 200, 200));
  Text(dc, "CLOSE", kClose, plat::DT_CENTER);
  Fill(dc, kList, plat::RGB(255, 255, 255));
  const int width = kList.right - kList.left;
  const int name_width = width * 4 / 5 - 10;
  Text(dc, "NAME:", plat::RECT{kList.left + 4, kList.top, kList.left + name_width, kList.top + kRowHeight}, 0);
  Text(dc, "TYPE:", plat::RECT{kList.left + name_width, kList.top, kList.right - 20, kList.top + kRowHeight},
       plat::DT_CENTER);
  for (size_t i = 0; i < g_browser.items.size(); ++i) {
    const int top = kList.top + kRowHeight * static_cast<int>(i + 1);
    if (top + kRowHeight > kList.bottom) break;
    if (static_cast<int>(i) == g_selected)
      Fill(dc, plat::RECT{kList.left, top, kList.right, top + kRowHeight}, plat::RGB(150, 190, 240));
    const LumoraListItem& item = g_browser.items[i];
    Text(dc, item.name, plat::RECT{kList.left + 4, top, kList.left + name_width, top + kRowHeight}, 0);
    Text(dc, item.kind == 0 ? "Folder" : "LOGO",
         plat::RECT{kList.left + name_width, top, kList.right - 20, top + kRowHeight}, plat::DT_CENTER);
  }
  plat::EndPaint(hwnd, &ps);
}

int RowAt(int x, int y) {
  if (!Inside(kList, x, y)) return -1;
  const int row = (y - kList.top) / kRowHeight - 1;
  return row >= 0 && row < static_cast<int>(g_browser.items.size()) ? row : -1;
}

void Open(plat::HWND hwnd, int row) {
  g_selected = -1;
  Lumora_OpenRow(&g_browser, row);
  plat::InvalidateRect(hwnd, nullptr, true);
}

plat::LRESULT WndProc(plat::HWND hwnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  const int x = plat::LOWORD(static_cast<uintptr_t>(lParam));
  const int y = plat::HIWORD(static_cast<uintptr_t>(lParam));
  switch (msg) {
    case plat::WM_PAINT:
      Paint(hwnd);
      return 0;
    case plat::WM_LBUTTONDOWN: {
      if (Inside(kOk, x, y)) {
        if (g_selected >= 0) Open(hwnd, g_selected);
        return 0;
      }
      if (Inside(kClose, x, y)) {
        plat::DestroyWindow(hwnd);
        return 0;
      }
      const int row = RowAt(x, y);
      if (row >= 0) {
        g_selected = row;
        plat::InvalidateRect(hwnd, nullptr, true);
      }
      return 0;
    }
    case plat::WM_LBUTTONDBLCLK: {
      const int row = RowAt(x, y);
      if (row >= 0) Open(hwnd, row);
      return 0;
    }
    case plat::WM_DESTROY:
      plat::PostQuitMessage(0);
      return 0;
    default:
      return plat::DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

LumoraBrowser* CLumoraDlg_Browser() { return &g_browser; }
int CLumoraDlg_Selected() { return g_selected; }

plat::HWND CLumoraDlg_Create() {
  plat::WNDCLASS wc;
  wc.style = plat::CS_DBLCLKS;
  wc.lpfnWndProc = &WndProc;
  wc.lpszClassName = u"LumoraDialog";
  plat::WNDCLASS known;
  if (!plat::GetClassInfo(nullptr, u"LumoraDialog", &known) && plat::RegisterClass(&wc) == 0) return nullptr;
  g_browser = LumoraBrowser();
  g_selected = -1;
  Lumora_ShowFolder(&g_browser, g_browser.currentFolder);
  return plat::CreateWindow(u"LumoraDialog", u"Lumora", plat::WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr, nullptr,
                            nullptr);
}
