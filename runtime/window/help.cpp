// The help window: one independent browser over the HTML help document.
#include "runtime/window/help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace vel {
namespace {

QString helpName;
QString helpPath;
QString anchorShown;
QPointer<QTextBrowser> browser;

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

void open(const QString& anchor) {
    if (helpPath.isEmpty()) helpPath = resolve(helpName);
    if (!browser) {
        browser = new QTextBrowser;
        browser->setAttribute(Qt::WA_DeleteOnClose);
        browser->setObjectName("VelmoranHelp");
        browser->resize(640, 520);
        browser->setOpenExternalLinks(false);
        QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [](const QUrl& u) {
            if (!u.fragment().isEmpty()) anchorShown = u.fragment();
        });
        QObject::connect(browser, &QObject::destroyed, [] { anchorShown.clear(); });
        QFile f(helpPath);
        if (!helpPath.isEmpty() && f.open(QIODevice::ReadOnly)) {
            browser->setHtml(QString::fromUtf8(f.readAll()));
            browser->setSearchPaths({QFileInfo(helpPath).absolutePath()});
        } else {
            browser->setPlainText(
                QCoreApplication::translate("help", "The help file %1 was not found.")
                    .arg(helpName.isEmpty() ? QStringLiteral("(none)") : helpName));
        }
        browser->setWindowTitle(browser->documentTitle().isEmpty() ? QFileInfo(helpName).fileName()
                                                                   : browser->documentTitle());
    }
    anchorShown = anchor;
    browser->show();
    browser->raise();
    browser->activateWindow();
    if (!anchor.isEmpty()) browser->scrollToAnchor(anchor);
}

} // namespace

void setHelpFile(const QString& name) {
    helpName = name;
    helpPath = resolve(name);
    if (browser) browser->close();
}

QString helpFile() {
    return helpPath;
}

void showHelp(const QString& keyword) {
    QString anchor = keyword;
    if (anchor.startsWith('~')) anchor.remove(0, 1);
    open(anchor.isEmpty() ? QStringLiteral("CONTENTS") : anchor);
}
void showHelpContents() {
    open(QStringLiteral("CONTENTS"));
}
void showHelpIndex() {
    open(QStringLiteral("INDEX"));
}
void showHelpHowTo() {
    open(QStringLiteral("HOW_TO_USE_HELP"));
}
QString helpAnchorShown() {
    return browser && browser->isVisible() ? anchorShown : QString();
}
void closeHelp() {
    if (browser) browser->close();
}

} // namespace vel
