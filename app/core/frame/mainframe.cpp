#include "core/frame/mainframe.h"

#include "core/dict/files.h"
#include "core/frame/commands.h"
#include "core/frame/deinstall.h"
#include "core/frame/procedures.h"
#include "core/lookupdate.h"
#include "core/masterfiles.h"
#include "core/referencedata.h"
#include "core/request.h"
#include "runtime/picture.h"
#include "runtime/window/geometry.h"
#include "runtime/window/help.h"
#include "runtime/window/message.h"
#include "runtime/window/printer_setup.h"
#include "runtime/window/procedure.h"
#include "runtime/window/window.h"

#include <QDir>
#include <QFontMetrics>
#include <cmath>
#include <string_view>

namespace vel {

namespace {

// The day names of the status bar: seven 9-character names by (date mod 7).
constexpr std::string_view dayNames =
    "Sunday   Monday   Tuesday  WednesdayThursday Friday   Saturday ";
static_assert(dayNames.size() == 63);

// The command behind a frame control number, or null.
const FrameCommand* commandOf(int control) {
    if (control > FRAME_TOOLBAR) {
        auto buttons = frameToolbar();
        size_t i = static_cast<size_t>(control - FRAME_TOOLBAR - 1);
        return i < buttons.size() ? &buttons[i].command : nullptr;
    }
    auto menus = frameMenus();
    size_t m = static_cast<size_t>(control / 100 - 1), item = static_cast<size_t>(control % 100);
    if (m >= menus.size()) return nullptr;
    if (item == 0) return menus[m].items.empty() ? &menus[m].command : nullptr;
    return item <= menus[m].items.size() ? &menus[m].items[item - 1] : nullptr;
}

bool opensWindow(FrameAction a) {
    switch (a) {
    case FrameAction::Start:
    case FrameAction::Call:
    case FrameAction::CallInsert:
    case FrameAction::CallInsertKeep:
    case FrameAction::StartThenClearLookup:
        return true;
    default:
        return false;
    }
}

// Windows that are not built yet are listed, but cannot be chosen.
bool available(const FrameCommand& c) {
    return !opensWindow(c.action) || findProcedure(c.procedure) != nullptr;
}

void showClock(Window& w) {
    w.setStatus(3, frameDateText(rt::today()));
    w.setStatus(4, frameTimeText(rt::currentTime()));
}

// Deinstall: two confirmations, then the program deletes its own files from the
// data folder (never a script found there); true when the frame is to end.
QCoro::Task<bool> deinstall() {
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    if (Window::all().size() > 1) {
        co_await Message("Close the other Velmoran windows first, then choose Deinstall again.",
                         "Deinstallation", MessageIcon::Error, Button::Ok);
        co_return false;
    }
    int b = co_await Message(
        "Are you ABSOLUTELY certain you want to erase Velmoran from your computer?\n\n"
        "This deletes every booking and all master data (resources, group lists, clients, "
        "special days, preferences) in the data folder\n" +
            folder +
            "\nfor every station that shares this folder: Velmoran's 13 data files, its 7 dBase "
            "export files and tarnwell.tcf. Nothing else in the folder is touched, and the "
            "program itself stays installed.",
        "Deinstallation", MessageIcon::Error, Button::Yes | Button::No, Button::No);
    if (b != Button::Yes) co_return false;
    b = co_await Message("Double confirmation. Erase all Velmoran?\n\nEvery booking and "
                         "master-data file in " +
                             folder +
                             " is deleted, for every station that shares it. This cannot be "
                             "undone.",
                         "", MessageIcon::Error, Button::Yes | Button::No, Button::No);
    if (b != Button::Yes) co_return false;
    // The frame's own files first: a file still open here would be kept.
    releaseMasterFiles();
    const DeinstallReport report = removeDataFiles();
    co_await Message(deinstallReportText(report, folder), "Deinstallation",
                     report.kept.empty() ? MessageIcon::Information : MessageIcon::Error,
                     Button::Ok);
    co_return true;
}

// Runs one menu item or toolbar button; true when the frame is to end at once.
QCoro::Task<bool> runCommand(Window& w, const FrameCommand& c) {
    Procedure proc = findProcedure(c.procedure);
    switch (c.action) {
    case FrameAction::Separator:
        break;
    case FrameAction::PrinterSetup:
        co_await printerSetup();
        break;
    case FrameAction::Start:
        if (proc) start(proc, c.stack);
        break;
    case FrameAction::StartThenClearLookup:
        if (proc) start(proc, c.stack);
        LookupDate = 0;
        break;
    case FrameAction::Call:
        if (proc) co_await call(proc);
        break;
    case FrameAction::CallInsert:
        if (proc) {
            RequestCode = REQUEST_INSERT;
            co_await call(proc);
            RequestCode = REQUEST_NONE;
            ResponseCode = 0;
        }
        break;
    case FrameAction::CallInsertKeep:
        if (proc) {
            RequestCode = REQUEST_INSERT;
            co_await call(proc);
        }
        break;
    case FrameAction::Deinstall:
        co_return co_await deinstall();
    case FrameAction::Exit:
        w.close();
        co_return false;
    case FrameAction::HelpContents:
        showHelpContents();
        break;
    case FrameAction::HelpSearch:
        showHelpSearch();
        break;
    case FrameAction::HelpHowTo:
        showHelpHowTo();
        break;
    }
    if (opensWindow(c.action)) w.display(); // after every call or start
    co_return false;
}

} // namespace

int frameMenuControl(int menu) {
    return 100 * menu;
}
int frameItemControl(int menu, int item) {
    return 100 * menu + item;
}
int frameButtonControl(int button) {
    return FRAME_TOOLBAR + button;
}

QString frameDateText(rt::Date today) {
    std::string_view name = dayNames.substr(static_cast<size_t>(((today % 7) + 7) % 7) * 9, 9);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) + ", " +
           rt::Picture::parse("D4")->format(today);
}

QString frameTimeText(rt::Time now) {
    return rt::Picture::parse("T3")->format(now);
}

// Status zones 3 and 4 are at least as wide as the longest day and date, and the time, in
// the font the frame really uses (the 8-point window font is drawn in a wider one here).
std::vector<int> frameStatusZones(const QString& family, int size) {
    const QFont font = windowFont(family, size);
    const DialogUnits du(font);
    const QFontMetrics m(font);
    int date = 0;
    for (int month = 1; month <= 12; ++month)
        for (int day = 22; day <= 28; ++day) // every weekday, the widest day numbers
            date = std::max(date, m.horizontalAdvance(frameDateText(rt::dateOf(month, day, 2000))));
    const int time = m.horizontalAdvance(QStringLiteral("00:00PM"));
    // Pixels to dialog units, with room for the zone's frame and margins.
    auto units = [&](int px) {
        return int(std::ceil((px + 10) * 4.0 / du.averageCharWidth()));
    };
    return {200, 1, std::max(120, units(date)), std::max(45, units(time))};
}

WindowDesc frameWindowDesc() {
    WindowDesc d;
    d.name = "MAIN$APPFRAME";
    d.title = "Velmoran 1.0";
    d.at = {-1, -1, 298, 15};
    d.icon = "WEEKLAND";
    d.help = "~TABCONT";
    d.status = "Main Screen";
    d.timer = 100;
    d.statusZones = frameStatusZones(d.font, d.fontSize);

    auto menus = frameMenus();
    for (size_t m = 0; m < menus.size(); ++m) {
        const FrameMenu& menu = menus[m];
        int number = frameMenuControl(static_cast<int>(m + 1));
        ControlDesc c;
        c.number = number;
        c.text = menu.text;
        c.status = menu.status;
        c.help = "~MENUS_AND_TOOLBAR";
        if (menu.items.empty()) { // a command on the menu bar itself
            c.kind = ControlKind::Item;
            if (!available(menu.command)) c.flags |= ControlFlag::Disabled;
            d.controls.push_back(c);
            continue;
        }
        c.kind = ControlKind::Menu;
        d.controls.push_back(c);
        for (size_t i = 0; i < menu.items.size(); ++i) {
            const FrameCommand& cmd = menu.items[i];
            ControlDesc item;
            item.number = frameItemControl(static_cast<int>(m + 1), static_cast<int>(i + 1));
            item.parent = number;
            item.help = "~MENUS_AND_TOOLBAR";
            if (cmd.action == FrameAction::Separator) {
                item.kind = ControlKind::Separator;
            } else {
                item.kind = ControlKind::Item;
                item.text = cmd.text;
                item.status = cmd.status;
                if (!available(cmd)) item.flags |= ControlFlag::Disabled;
            }
            d.controls.push_back(item);
        }
    }

    ControlDesc bar;
    bar.number = FRAME_TOOLBAR;
    bar.kind = ControlKind::Toolbar;
    bar.at = {0, 0, 298, 14};
    bar.font = "Small Fonts";
    bar.fontSize = 7;
    bar.help = "~MENUS_AND_TOOLBAR";
    d.controls.push_back(bar);
    auto buttons = frameToolbar();
    for (size_t i = 0; i < buttons.size(); ++i) {
        const ToolButton& b = buttons[i];
        ControlDesc c;
        c.number = frameButtonControl(static_cast<int>(i + 1));
        c.kind = ControlKind::Button;
        c.parent = FRAME_TOOLBAR;
        c.at = {b.x, 1, 12, 12};
        c.icon = b.icon;
        c.tip = b.tip;
        c.status = b.command.status;
        c.help = "~MENUS_AND_TOOLBAR";
        c.font = "Small Fonts";
        c.fontSize = 7;
        if (!available(b.command)) c.flags |= ControlFlag::Disabled;
        d.controls.push_back(c);
    }
    return d;
}

QCoro::Task<> MAIN() {
    // Without its master files the frame cannot work: the program ends.
    if (!co_await openMasterFiles()) co_return;
    ensureReferenceData();

    Window w(frameWindowDesc());
    if (w.timer() < 1 || w.timer() > 100) w.setTimer(100);
    showClock(w);
    bool refreshed = false;
    while (auto e = co_await w.accept()) {
        switch (e.code) {
        case EventCode::OpenWindow:
            RequestCode = REQUEST_NONE;
            ResponseCode = 0;
            if (!refreshed) {
                w.display();
                refreshed = true;
            }
            break;
        case EventCode::GainFocus:
            w.display();
            break;
        case EventCode::Timer:
            showClock(w);
            break;
        case EventCode::Rejected:
            // The runtime has beeped and shown the control's variable again already.
            break;
        case EventCode::CloseWindow:
            // Exit and the close box end the program only when every other window has
            // closed as its own close box would: a form with changes asks first and may
            // keep itself, and the program, open.
            if (!co_await closeOtherWindows()) w.cancelClose();
            break;
        case EventCode::Accepted:
            if (const FrameCommand* c = commandOf(e.control)) {
                // After Deinstall the frame's files are released and deleted already.
                if (co_await runCommand(w, *c)) co_return;
            }
            break;
        default:
            break;
        }
    }
    releaseMasterFiles();
}

} // namespace vel
