// The help window: one independent window over the HTML help document, with the steps
// taken in it (Back, Forward), a search over the topics' titles and the index's subjects,
// and a status bar that names the topic a link leads to.
#include "runtime/window/help.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace vel {
namespace {

// The name as the program gave it. It is kept beside the resolved path so that a failed lookup can
// be repeated later and the name shown in the message.
QString helpName;
QString helpPath;

// Returns the first candidate that exists, so the order of the list is the order of precedence: a
// file in the current folder hides one beside the program, and the resources come last. An empty
// result means that nothing was found.
QString resolve(const QString& name) {
    if (name.isEmpty()) return {};
    QStringList candidates;
    if (QFileInfo(name).isAbsolute()) candidates << name;
    const QDir program(QCoreApplication::applicationDirPath());
    candidates << QDir::current().filePath(name) << program.filePath(name)
               << program.filePath("../share/velmoran/" + QFileInfo(name).fileName())
               << ":/help/" + QFileInfo(name).fileName();
    for (const QString& c : candidates)
        if (QFile::exists(c)) return c;
    return {};
}

// The topics of a help document: every heading that holds an anchor (its text is the
// title) and every subject the index links to. Keywords ("~TABCONT") are the program's
// names for anchors and are never shown.
std::vector<HelpTopic> topicsOf(const QTextDocument& doc) {
    std::vector<HelpTopic> out;
    // Titles are compared without regard to case and the first one wins, so an index subject that
    // repeats an earlier heading adds no second topic, even when it leads to another anchor.
    auto add = [&](QString title, const QString& anchor) {
        title = title.simplified();
        if (title.isEmpty() || anchor.isEmpty()) return;
        for (const HelpTopic& t : out)
            if (t.title.compare(title, Qt::CaseInsensitive) == 0) return;
        out.push_back({title, anchor});
    };
    // True while the walk is inside the index section; only there do links count as topics. Links
    // in ordinary text are skipped.
    bool inIndex = false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QStringList anchors;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            anchors << it.fragment().charFormat().anchorNames();
        const int level = b.blockFormat().headingLevel();
        if (level > 0) {
            // Only headings of level 1 or 2 open or end the index. A level 3 heading inside it,
            // such as a letter of the alphabet, leaves the flag as it was, so the links below it
            // are still collected.
            if (level <= 2) inIndex = anchors.contains(QStringLiteral("INDEX"));
            if (!anchors.isEmpty()) add(b.text(), anchors.front());
            continue;
        }
        if (!inIndex) continue;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // Only links within the document qualify, and the anchor is stored without its "#": a
            // link to "#TABCONT" is kept as "TABCONT", the form that go() and titleOf() compare.
            if (f.isAnchor() && f.anchorHref().startsWith('#'))
                add(it.fragment().text(), f.anchorHref().mid(1));
        }
    }
    return out;
}

// A key, and the platform's own keys for the same step where they differ from it.
QList<QKeySequence> withPlatformKeys(QKeyCombination key, QKeySequence::StandardKey platform) {
    // The given key comes first because an action treats the first of its shortcuts as the primary
    // one. Bindings equal to it are left out, so no sequence is listed twice.
    QList<QKeySequence> out{QKeySequence(key)};
    for (const QKeySequence& k : QKeySequence::keyBindings(platform))
        if (!out.contains(k)) out << k;
    return out;
}

// Steps, search results and links all end in go(), which keeps history and pos in agreement with
// the text shown. pos is -1 until the first step and a valid index into history afterwards.
class HelpWindow : public QMainWindow {
public:
    HelpWindow() {
        // Closing destroys the window and its history with it. The guarded pointer to it then
        // turns null, and the next request builds a new window that reads the help file again.
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName("VelmoranHelp");
        resize(720, 540);

        view = new QTextBrowser;
        view->setObjectName("HelpText");
        view->setOpenLinks(false); // every step goes through go(), so Back retraces it
        QObject::connect(view, &QTextBrowser::anchorClicked, this, [this](const QUrl& u) {
            // A link without a fragment names no anchor in this document and is ignored.
            if (!u.fragment().isEmpty()) go(u.fragment());
        });
        QObject::connect(view, &QTextBrowser::highlighted, this, [this](const QUrl& u) {
            // The browser reports an empty address when the pointer leaves a link; showStatus()
            // then falls back to the title of the topic on display.
            showStatus(u.isEmpty() ? QString() : titleOf(u.fragment()));
        });

        // The search: type words, pick a topic.
        searchPanel = new QWidget;
        auto* lay = new QVBoxLayout(searchPanel);
        lay->setContentsMargins(4, 4, 4, 4);
        auto* label = new QLabel(tr("&Type a word to find its topics:"));
        searchText = new QLineEdit;
        searchText->setObjectName("HelpSearchText");
        label->setBuddy(searchText);
        found = new QListWidget;
        found->setObjectName("HelpSearchTopics");
        lay->addWidget(label);
        lay->addWidget(searchText);
        lay->addWidget(found, 1);
        QObject::connect(searchText, &QLineEdit::textChanged, this, [this] { fillFound(); });
        QObject::connect(searchText, &QLineEdit::returnPressed, this, [this] {
            // Enter opens the highlighted topic, or the first one if none is highlighted, while
            // the focus is still in the text field.
            if (found->count() > 0) goToFound(found->currentItem() ? found->currentItem()
                                                                   : found->item(0));
        });
        QObject::connect(found, &QListWidget::itemActivated, this,
                         [this](QListWidgetItem* it) { goToFound(it); });
        searchText->installEventFilter(this); // Up and Down move in the topics
        searchPanel->hide();

        auto* split = new QSplitter;
        split->addWidget(searchPanel);
        split->addWidget(view);
        split->setStretchFactor(1, 1);
        setCentralWidget(split);

        QToolBar* bar = addToolBar(tr("Help"));
        bar->setMovable(false);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        QAction* contents = bar->addAction(tr("&Contents"), this, [this] { go("CONTENTS"); });
        QAction* search = bar->addAction(tr("&Search"), this, [this] { openSearch(); });
        back = bar->addAction(tr("&Back"), this, [this] { step(-1); });
        forward = bar->addAction(tr("&Forward"), this, [this] { step(+1); });
        back->setShortcuts(withPlatformKeys(Qt::ALT | Qt::Key_Left, QKeySequence::Back));
        forward->setShortcuts(withPlatformKeys(Qt::ALT | Qt::Key_Right, QKeySequence::Forward));
        contents->setToolTip(tr("The list of all topics"));
        search->setToolTip(tr("Find a topic by a word of its title"));
        auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        QObject::connect(close, &QShortcut::activated, this, [this] { this->close(); });

        statusBar()->setSizeGripEnabled(false);
        // Both calls rely on members made above: load() fills the view, and updateSteps() touches
        // the Back and Forward actions, which would still be null earlier in the constructor.
        load();
        updateSteps();
    }

    // With record set, a new step cuts off whatever lay ahead. With A, B, C in history and pos at
    // 1 (B), going to D leaves A, B, D and pos at 2, so Forward has nothing left. step() passes
    // false, since it only moves within the history.
    void go(const QString& anchor, bool record = true) {
        if (record) {
            // Asking again for the anchor on display scrolls back to it without adding a step;
            // otherwise Back would seem to do nothing.
            if (pos >= 0 && history[size_t(pos)] == anchor) {
                showAnchor(anchor);
                return;
            }
            history.resize(size_t(pos + 1));
            history.push_back(anchor);
            pos = int(history.size()) - 1;
        }
        showAnchor(anchor);
        updateSteps();
    }
    void step(int by) {
        const int to = pos + by;
        // A step beyond either end is ignored, which keeps pos a valid index.
        if (to < 0 || to >= int(history.size())) return;
        pos = to;
        go(history[size_t(pos)], false);
    }
    void openSearch() {
        // The panel narrows the text: it is shown first, and the index is scrolled to once
        // the text has been laid out again at its new width.
        searchPanel->show();
        if (current() != "INDEX") go("INDEX");
        // The anchor is read when the timer fires, not now, so a step taken in between is not
        // undone.
        QTimer::singleShot(0, this, [this] { view->scrollToAnchor(current()); });
        searchText->setFocus(Qt::ShortcutFocusReason);
        searchText->selectAll();
        fillFound();
    }
    QString current() const { return pos >= 0 ? history[size_t(pos)] : QString(); }
    const std::vector<HelpTopic>& allTopics() const { return topics; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == searchText && e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if ((k == Qt::Key_Down || k == Qt::Key_Up) && found->count() > 0) {
                // With no current row, currentRow() is -1, so Down gives row 0 and Up is clamped
                // from -2 to 0. At either end the selection stays where it is.
                const int row = std::clamp(found->currentRow() + (k == Qt::Key_Down ? 1 : -1), 0,
                                           found->count() - 1);
                found->setCurrentRow(row);
                // The key is consumed here, so the text field does not act on it as well.
                return true;
            }
        }
        return QMainWindow::eventFilter(o, e);
    }

private:
    void load() {
        QFile f(helpPath);
        if (!helpPath.isEmpty() && f.open(QIODevice::ReadOnly)) {
            view->setHtml(QString::fromUtf8(f.readAll()));
            view->setSearchPaths({QFileInfo(helpPath).absolutePath()});
        } else {
            // The message replaces the document, so it has no headings and the topic list comes
            // out empty; the window itself still works.
            view->setPlainText(
                QCoreApplication::translate("help", "The help file %1 was not found.")
                    .arg(helpName.isEmpty() ? QStringLiteral("(none)") : helpName));
        }
        setWindowTitle(view->documentTitle().isEmpty() ? QFileInfo(helpName).fileName()
                                                       : view->documentTitle());
        // The topics are taken from the document just loaded, so this has to follow setHtml().
        topics = topicsOf(*view->document());
    }
    void showAnchor(const QString& anchor) {
        view->scrollToAnchor(anchor);
        showStatus({});
    }
    void showStatus(const QString& linkTitle) {
        // An empty argument means that no link is under the pointer, and the bar names the current
        // topic instead.
        statusBar()->showMessage(linkTitle.isEmpty() ? titleOf(current()) : linkTitle);
    }
    QString titleOf(const QString& anchor) const {
        // Several topics may share an anchor, for instance a heading and index subjects that lead
        // to it. The one met first in the document supplies the title.
        for (const HelpTopic& t : topics)
            if (t.anchor == anchor) return t.title;
        return {};
    }
    void updateSteps() {
        back->setEnabled(pos > 0);
        forward->setEnabled(pos + 1 < int(history.size()));
    }
    void fillFound() {
        found->clear();
        for (const HelpTopic& t : searchHelpTopics(topics, searchText->text())) {
            auto* it = new QListWidgetItem(t.title, found);
            it->setData(Qt::UserRole, t.anchor);
        }
        // The first match is highlighted at once, so Enter in the text field has a topic to open.
        if (found->count() > 0) found->setCurrentRow(0);
    }
    void goToFound(QListWidgetItem* it) {
        if (it) go(it->data(Qt::UserRole).toString());
    }

    QTextBrowser* view = nullptr;
    QWidget* searchPanel = nullptr;
    QLineEdit* searchText = nullptr;
    QListWidget* found = nullptr;
    QAction* back = nullptr;
    QAction* forward = nullptr;
    std::vector<QString> history; // anchors shown, oldest first
    int pos = -1;                 // the one shown now
    std::vector<HelpTopic> topics;
};

// Holds the single help window. It is a guarded pointer because the window deletes itself when
// closed.
QPointer<HelpWindow> window;

HelpWindow* opened() {
    // The path must be settled before the window is built, because the constructor loads from it.
    // An earlier failed lookup is tried again here, so a file that has appeared since is found.
    if (helpPath.isEmpty()) helpPath = resolve(helpName);
    if (!window) window = new HelpWindow;
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void open(const QString& anchor) {
    opened()->go(anchor);
}

} // namespace

std::vector<HelpTopic> searchHelpTopics(const std::vector<HelpTopic>& topics,
                                        const QString& words) {
    // Blank input gives an empty list. The all_of below is then true for each topic, which is how
    // the whole list comes back when nothing is typed.
    const QStringList wanted = words.split(' ', Qt::SkipEmptyParts);
    std::vector<HelpTopic> out;
    for (const HelpTopic& t : topics) {
        // Every word typed begins a word of the title ("cli" finds "Update Client").
        const QStringList have = t.title.split(QRegularExpression("[^\\w]+"), Qt::SkipEmptyParts);
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&](const QString& w) {
            return std::any_of(have.begin(), have.end(), [&](const QString& h) {
                return h.startsWith(w, Qt::CaseInsensitive);
            });
        });
        if (all) out.push_back(t);
    }
    // The stable sort keeps topics whose titles differ only in case in the order they came in.
    std::stable_sort(out.begin(), out.end(), [](const HelpTopic& a, const HelpTopic& b) {
        return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
    });
    return out;
}

void setHelpFile(const QString& name) {
    helpName = name;
    helpPath = resolve(name);
    // An open window still shows the previous file, so it is closed; load() runs only in the
    // constructor.
    if (window) window->close();
}

QString helpFile() {
    return helpPath;
}

void showHelp(const QString& keyword) {
    QString anchor = keyword;
    // "~TABCONT" becomes the anchor "TABCONT". An empty keyword, or a lone "~", leads to the
    // contents.
    if (anchor.startsWith('~')) anchor.remove(0, 1);
    open(anchor.isEmpty() ? QStringLiteral("CONTENTS") : anchor);
}
void showHelpContents() {
    open(QStringLiteral("CONTENTS"));
}
void showHelpIndex() {
    open(QStringLiteral("INDEX"));
}
void showHelpSearch() {
    opened()->openSearch();
}
void showHelpHowTo() {
    open(QStringLiteral("HOW_TO_USE_HELP"));
}
QString helpAnchorShown() {
    // Visibility is tested as well as the pointer: closing hides the window at once, but its
    // deletion waits for the event loop, and in between it must already count as closed.
    return window && window->isVisible() ? window->current() : QString();
}
std::vector<HelpTopic> helpTopics() {
    if (helpPath.isEmpty()) helpPath = resolve(helpName);
    // The file is parsed into a document of its own, so the topics can be had without opening the
    // help window.
    QTextDocument doc;
    QFile f(helpPath);
    if (helpPath.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
    doc.setHtml(QString::fromUtf8(f.readAll()));
    return topicsOf(doc);
}
void closeHelp() {
    if (window) window->close();
}

} // namespace vel
