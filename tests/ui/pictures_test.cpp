// Pictures: pasted and dropped into Markdown, and of everything local only images load in the preview.
#include "PageScript.h"
#include "WaitUntil.h"
#include "WindowFixture.h"
#include "core/Doc.h"
#include "render/PreviewPage.h"
#include "views/pane/DocPane.h"
#include "views/pane/EditorArea.h"
#include "views/webengine/PreviewLoads.h"
#include "views/webengine/PreviewView.h"

#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct Pictures : WindowFixture {
    // Into the text at its end, as the user clicks and presses Ctrl+End.
    void caretToEnd(const DocPtr& d)
    {
        QTest::mouseClick(view(d)->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        key(Qt::Key_End, Qt::ControlModifier);
    }
    static QImage picture(int w, int h)
    {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(QColor(30, 120, 200));
        return img;
    }
    static QStringList stored(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    }
};

const QRegularExpression pastedName(QStringLiteral("^图片-\\d{8}-\\d{6}(-\\d+)?\\.png$"));

}

TEST_F(Pictures, CtrlVStoresThePictureBesideTheDocumentAndLinksIt)
{
    const DocPtr doc = open(QStringLiteral("我的 笔记.md"), "# 标题\n\n");
    caretToEnd(doc);
    QApplication::clipboard()->setImage(picture(37, 23));
    key(Qt::Key_V, Qt::ControlModifier);

    const QString folder = dir.filePath(QStringLiteral("我的 笔记.assets"));
    QStringList files = stored(folder);
    ASSERT_EQ(files.size(), 1) << folder.toStdString();
    EXPECT_TRUE(pastedName.match(files[0]).hasMatch()) << files[0].toStdString();
    QImageReader reader(folder + QLatin1Char('/') + files[0]);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    EXPECT_EQ(reader.read().size(), QSize(37, 23));
    const QString first = QStringLiteral("![](我的%20笔记.assets/") + files[0] + u')';
    EXPECT_EQ(doc->text(), QStringLiteral("# 标题\n\n") + first);

    // A second paste in the same second gets a name of its own; one undo takes it out whole.
    key(Qt::Key_Return);
    QApplication::clipboard()->setImage(picture(12, 40));
    key(Qt::Key_V, Qt::ControlModifier);
    QStringList now = stored(folder);
    ASSERT_EQ(now.size(), 2);
    now.removeAll(files[0]);
    ASSERT_EQ(now.size(), 1);
    EXPECT_TRUE(pastedName.match(now[0]).hasMatch()) << now[0].toStdString();
    EXPECT_EQ(doc->text(),
              QStringLiteral("# 标题\n\n") + first + QStringLiteral("\n![](我的%20笔记.assets/") + now[0] + u')');
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc->text(), QStringLiteral("# 标题\n\n") + first + u'\n');
}

TEST_F(Pictures, APictureGoesOnlyIntoMarkdownAndANewDocumentIsSavedFirst)
{
    QApplication::clipboard()->setImage(picture(8, 8));
    const DocPtr plain = open(QStringLiteral("plain.txt"), "text");
    caretToEnd(plain);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(plain->text(), QStringLiteral("text"));
    EXPECT_EQ(model->toast(), QStringLiteral("只有 Markdown 文档可以粘贴图片"));
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("plain.assets"))).exists());

    // Never saved: the save panel comes first; declined, nothing happens.
    ChooseFile chooser;
    model->setFileChooser(&chooser);
    key(Qt::Key_N, Qt::ControlModifier);
    type(QStringLiteral("draft.md"));
    key(Qt::Key_Return);
    const DocPtr draft = model->active();
    ASSERT_TRUE(draft && !draft->url());
    const QString before = draft->text();
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(draft->text(), before);
    EXPECT_FALSE(draft->url());
    // Saved where the panel says, the picture follows it there.
    chooser.target = dir.filePath(QStringLiteral("草稿.md"));
    key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(draft->url(), chooser.target);
    const QStringList files = stored(dir.filePath(QStringLiteral("草稿.assets")));
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(draft->text().contains(QStringLiteral("![](草稿.assets/") + files[0] + u')'))
        << draft->text().toStdString();
    model->setFileChooser(nullptr);
}

TEST_F(Pictures, ADroppedPictureIsLinkedInMarkdownAndRefusedAsTextElsewhere)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("图 库")));
    ASSERT_TRUE(picture(5, 5).save(dir.filePath(QStringLiteral("图 库/猫.png")), "PNG"));
    const QString png = dir.filePath(QStringLiteral("图 库/猫.png"));
    const DocPtr md = open(QStringLiteral("notes.md"), "");
    drop(view(md)->viewport(), {png});
    EXPECT_EQ(md->text(), QStringLiteral("![](图%20库/猫.png)"));
    EXPECT_EQ(model->docs().size(), 1);

    // Anywhere else a picture is not opened as text, and says so.
    const DocPtr txt = open(QStringLiteral("other.txt"), "x");
    drop(view(txt)->viewport(), {png});
    ASSERT_TRUE(model->dialog());
    EXPECT_EQ(model->dialog()->message, QStringLiteral("无法以文本打开：这是图片"));
    EXPECT_EQ(model->docs().size(), 2);
    EXPECT_EQ(txt->text(), QStringLiteral("x"));
    key(Qt::Key_Return);  // 好
    EXPECT_FALSE(model->dialog());
    EXPECT_EQ(model->docs().size(), 2);

    // A pipe is never read: the window keeps answering and says why.
    const QString fifo = dir.filePath(QStringLiteral("pipe.md"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    drop(view(txt)->viewport(), {fifo});
    ASSERT_TRUE(waitUntil([&] { return model->dialog().has_value(); }));
    EXPECT_TRUE(model->dialog()->message.contains(QStringLiteral("这不是普通文件")))
        << model->dialog()->message.toStdString();
    EXPECT_EQ(model->docs().size(), 2);
}

namespace {

using Info = QWebEngineUrlRequestInfo;

void savePicture(const QString& path, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 80, 40));
    ASSERT_TRUE(img.save(path, "PNG"));
}

}

TEST(PreviewLoads, OnlyImagesComeFromDiskOrTheWeb)
{
    const QUrl local = QUrl::fromLocalFile(QStringLiteral("/home/u/notes/a.png"));
    const QUrl web(QStringLiteral("https://example.org/a.png")), plain(QStringLiteral("http://example.org/a.png"));
    for (const QUrl& u : {local, QUrl(QStringLiteral("data:image/png;base64,AAAA"))})
        EXPECT_TRUE(PreviewLoads::allowed(u, Info::ResourceTypeImage)) << u.toString().toStdString();
    // Web pictures only when the user allows them.
    for (const bool on : {false, true}) {
        PreviewPage::setRemoteImages(on);
        EXPECT_EQ(PreviewLoads::allowed(web, Info::ResourceTypeImage), on);
        EXPECT_EQ(PreviewLoads::allowed(plain, Info::ResourceTypeImage), on);
    }
    PreviewPage::setRemoteImages(false);
    // Everything else local: styles, frames, scripts, fonts, media, pages, requests.
    for (auto type :
         {Info::ResourceTypeStylesheet, Info::ResourceTypeSubFrame, Info::ResourceTypeScript,
          Info::ResourceTypeFontResource, Info::ResourceTypeMedia, Info::ResourceTypeMainFrame, Info::ResourceTypeXhr,
          Info::ResourceTypeObject, Info::ResourceTypeFavicon, Info::ResourceTypePrefetch, Info::ResourceTypeWorker,
          Info::ResourceTypePing, Info::ResourceTypeNavigationPreloadMainFrame}) {
        EXPECT_FALSE(PreviewLoads::allowed(QUrl::fromLocalFile(QStringLiteral("/home/u/notes/x.css")), type)) << type;
        EXPECT_FALSE(PreviewLoads::allowed(web, type)) << type;
        EXPECT_FALSE(PreviewLoads::allowed(plain, type)) << type;
    }
    // Other schemes carry no image either; inline data only for the shell and its fonts.
    EXPECT_FALSE(PreviewLoads::allowed(QUrl(QStringLiteral("ftp://example.org/a.png")), Info::ResourceTypeImage));
    EXPECT_FALSE(PreviewLoads::allowed(QUrl(QStringLiteral("qrc:/a.png")), Info::ResourceTypeImage));
    EXPECT_TRUE(PreviewLoads::allowed(QUrl(QStringLiteral("data:text/html,x")), Info::ResourceTypeMainFrame));
    EXPECT_TRUE(
        PreviewLoads::allowed(QUrl(QStringLiteral("data:font/woff2;base64,AAAA")), Info::ResourceTypeFontResource));
    EXPECT_FALSE(PreviewLoads::allowed(QUrl(QStringLiteral("data:text/html,x")), Info::ResourceTypeSubFrame));
    EXPECT_FALSE(PreviewLoads::allowed(QUrl(QStringLiteral("data:text/css,x")), Info::ResourceTypeStylesheet));
}

// Only regular files of sane size that start like a picture are read: not a
// key, not the kernel's files, not through a link to them.
TEST(PreviewLoads, LocalPicturesComeOnlyFromRegularFilesThatSniffAsPictures)
{
    QTemporaryDir folder;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    savePicture(folder.filePath(QStringLiteral("p.png")), 4, 4);
    EXPECT_TRUE(PreviewLoads::readableLocalImage(folder.filePath(QStringLiteral("p.png"))));
    EXPECT_FALSE(PreviewLoads::readableLocalImage(folder.filePath(QStringLiteral("missing.png"))));
    EXPECT_FALSE(PreviewLoads::readableLocalImage(folder.path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.png"))).constData(), 0600), 0);
    EXPECT_FALSE(PreviewLoads::readableLocalImage(folder.filePath(QStringLiteral("pipe.png"))));
    // Sparse, so the test writes nothing.
    QFile huge(folder.filePath(QStringLiteral("huge.png")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(PreviewLoads::maxLocalImageBytes + 1));
    huge.close();
    EXPECT_FALSE(PreviewLoads::readableLocalImage(huge.fileName()));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("p.png")), folder.filePath(QStringLiteral("l.png"))));
    EXPECT_TRUE(PreviewLoads::readableLocalImage(folder.filePath(QStringLiteral("l.png"))));

    EXPECT_FALSE(PreviewLoads::readableLocalImage(
        write("id_rsa.png", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n")));
    EXPECT_FALSE(PreviewLoads::readableLocalImage(write("empty.png", "")));
    EXPECT_FALSE(PreviewLoads::readableLocalImage(write("notes.svg", "<p>no picture</p>")));
    EXPECT_TRUE(PreviewLoads::readableLocalImage(
        write("d.svg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>")));
    EXPECT_TRUE(PreviewLoads::readableLocalImage(write("g.gif", QByteArray("GIF89a\1\0\1\0\0\0\0;", 13))));
    EXPECT_TRUE(PreviewLoads::readableLocalImage(write("w.webp", QByteArray("RIFF\x1a\0\0\0WEBPVP8L", 16))));
    // /proc reports a size of 0 and would pass a size test alone.
    for (const char* system : {"/proc/self/environ", "/proc/self/maps", "/sys/kernel/notes", "/dev/null", "/dev/zero"})
        EXPECT_FALSE(PreviewLoads::readableLocalImage(QString::fromLatin1(system))) << system;
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/environ"), folder.filePath(QStringLiteral("env.png"))));
    EXPECT_FALSE(PreviewLoads::readableLocalImage(folder.filePath(QStringLiteral("env.png"))));
}

// The interceptor alone, on a page with script on and no content policy:
// of everything beside the document only the image arrives.
TEST(PreviewLoads, ABarePageGetsItsImageAndNothingElseFromDisk)
{
    QTemporaryDir folder;
    savePicture(folder.filePath(QStringLiteral("pic.png")), 12, 9);
    for (const char* name : {"local.css", "frame.html", "s.js"}) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name == QByteArray("local.css")  ? "body{color:rgb(1,2,3)}"
                    : name == QByteArray("s.js") ? "document.title='ran'"
                                                 : "<p>x</p>");
    }
    QWebEnginePage page;
    page.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    PreviewLoads loads;
    page.setUrlRequestInterceptor(&loads);
    QSignalSpy refused(&loads, &PreviewLoads::refused);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.setHtml(QStringLiteral("<!doctype html><link rel=stylesheet href=local.css><img id=i src=pic.png>"
                                "<iframe src=\"%1\"></iframe><script src=s.js></script><img src=\"file:///dev/zero\">")
                     .arg(QUrl::fromLocalFile(folder.filePath(QStringLiteral("frame.html"))).toString()),
                 QUrl::fromLocalFile(folder.path() + QLatin1Char('/')));
    ASSERT_TRUE(loaded.wait(20000));
    QVariant width;
    waitUntil([&] {
        bool done = false;
        page.runJavaScript(QStringLiteral("document.getElementById('i').naturalWidth"),
                           QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                               width = v;
                               done = true;
                           });
        waitUntil([&] { return done; }, 1000);
        return width.toInt() != 0;
    });
    EXPECT_EQ(width.toInt(), 12);
    QStringList seen;
    for (const QList<QVariant>& r : refused) {
        seen << r.first().toUrl().fileName();
        // The only picture refused is the endless device.
        EXPECT_TRUE(r.at(1).toInt() != int(Info::ResourceTypeImage) || seen.last() == QLatin1String("zero"));
    }
    seen.removeDuplicates();
    seen.sort();
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("frame.html"), QStringLiteral("local.css"), QStringLiteral("s.js"),
                           QStringLiteral("zero")}));
    EXPECT_NE(page.title(), QStringLiteral("ran"));
}

TEST_F(WindowFixture, RelativeImagesLoadFromTheDocumentsFolder)
{
    // A folder name with CJK characters and a space, as users' folders have.
    const QString sub = QStringLiteral("图 片");
    ASSERT_TRUE(QDir(dir.path()).mkpath(sub));
    savePicture(dir.filePath(QStringLiteral("pic.png")), 40, 30);
    savePicture(dir.filePath(sub + QStringLiteral("/wide.png")), 2400, 1800);
    const QString md = write(QStringLiteral("notes.md"),
                             "# Pictures\n\n![next to it](pic.png)\n\n![in a folder](图%20片/wide.png)\n\n"
                             "<img id=\"raw\" src=\"./pic.png\">\n\n![gone](missing.png)\n");
    window->openFiles({md});
    DocPtr doc = model->active();
    ASSERT_TRUE(doc);
    doc->setMode(ViewMode::preview);
    EditorArea* area = window->docPane()->area();
    ASSERT_TRUE(waitUntil([&] { return area->preview() != nullptr; }, 10000));
    auto* preview = dynamic_cast<PreviewView*>(area->preview());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->baseUrl(), QUrl::fromLocalFile(dir.path() + QLatin1Char('/')));
    ASSERT_TRUE(waitUntil([&] { return preview->isReady(); }, 20000));
    ASSERT_TRUE(waitForScript(*preview, QStringLiteral("document.images.length===4")));

    // Both spellings of a relative path, and a big picture scaled to the page.
    ASSERT_TRUE(waitForScript(
        *preview, QStringLiteral("Array.from(document.images).filter(i=>i.complete&&i.naturalWidth>0).length===3")))
        << evaluate(*preview, QStringLiteral("Array.from(document.images).map(i=>i.src+' '+i.naturalWidth).join('; ')"))
               .toString()
               .toStdString();
    EXPECT_EQ(evaluate(*preview, QStringLiteral("document.images[0].naturalWidth")).toInt(), 40);
    EXPECT_EQ(evaluate(*preview, QStringLiteral("document.images[1].naturalWidth")).toInt(), 2400);
    EXPECT_LE(evaluate(*preview, QStringLiteral("document.images[1].getBoundingClientRect().width")).toInt(),
              preview->width());
    // The missing one keeps its alt text in the browser's placeholder.
    EXPECT_EQ(
        evaluate(*preview, QStringLiteral("document.images[3].complete&&document.images[3].naturalWidth")).toInt(), 0);
    EXPECT_EQ(evaluate(*preview, QStringLiteral("document.images[3].alt")).toString(), QStringLiteral("gone"));

    // A document in another folder moves the base; going back brings the first folder's pictures again.
    const QString other = write(sub + QStringLiteral("/other.md"), "![here](wide.png)\n");
    window->openFiles({other});
    DocPtr second = model->active();
    ASSERT_TRUE(second && second != doc);
    second->setMode(ViewMode::preview);
    EXPECT_EQ(preview->baseUrl(), QUrl::fromLocalFile(dir.filePath(sub) + QLatin1Char('/')));
    ASSERT_TRUE(
        waitForScript(*preview, QStringLiteral("document.images.length===1&&document.images[0].naturalWidth===2400")))
        << evaluate(*preview, QStringLiteral("document.body.innerHTML")).toString().toStdString();
    model->activate(doc);
    ASSERT_TRUE(
        waitForScript(*preview, QStringLiteral("document.images.length===4&&document.images[0].naturalWidth===40")));

    // An untitled document has no folder: relative paths lead nowhere.
    DocPtr untitled = model->createDoc(QStringLiteral("草稿.md"), std::nullopt, {});
    ASSERT_TRUE(untitled && untitled != doc);
    EXPECT_EQ(PreviewView::baseFor(untitled.get()), QUrl(QStringLiteral("about:blank")));
}
