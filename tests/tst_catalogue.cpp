// Catalogues as servers write them: which package gets which value, and what becomes of bad ones.
#include "DownloadManager.h"
#include "LogCapture.h"
#include "Memory.h"
#include "Row.h"
#include "XmlUtils.h"

#include <QtTest>

using namespace qv;

namespace {

PackageInfoList parse(const QByteArray &xml)
{
    QByteArray bytes = xml;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    return DownloadManager::parseXML(&device);
}

/// All fields of a package, "|name=a|status=|...|", sets sorted.
QString described(const PackageInfo &p)
{
    const auto words = [](const QStringSet &set) {
        QStringList sorted = set.values();
        sorted.sort();
        return sorted.join(' ');
    };
    const auto links = [](const UrlMap &map) {
        QStringList texts;
        for (auto link = map.cbegin(); link != map.cend(); ++link)
            texts << link.key() + '=' + link.value().toString();
        return texts.join(' ');
    };
    return QStringList { "|type=" + p.type + "|name=" + p.name + "|public-name=" + p.publicName,
                         "release=" + p.release + "|public-release=" + p.publicRelease + "|status=" + p.status,
                         "id=" + p.stringID() + "|comment=" + p.comment + "|url=" + p.url.toString(),
                         "suffix=" + p.suffix + "|flags=" + QString::number(p.flags),
                         "platforms=" + words(p.platforms) + "|languages=" + words(p.languages),
                         "notes=" + links(p.releaseNotes) + "|readme=" + links(p.readme) + '|' }
        .join('|');
}

/// The most memory that the process has had, from now on when it is to @p begin.
qint64 peakKiB(bool begin)
{
    QFile reset("/proc/self/clear_refs");
    if (begin && (!reset.open(QIODevice::WriteOnly) || reset.write("5") < 0 || !reset.flush()))
        qFatal("no /proc");
    return memoryKiB("VmHWM:");
}

/// A random piece of catalogue. Small alphabets, so that everything meets everything.
QByteArray randomElement(QRandomGenerator &random, const QByteArray &name, int depth)
{
    static const QList<QByteArray> values { "name", "status",   "platform",      "language",
                                            "url",  "base-url", "release-notes", "readme" };
    QByteArray attributes, content;
    for (const QByteArray &value : values) {
        const QByteArray text = value + QByteArray::number(random.bounded(9));
        if (random.bounded(5) == 0)
            attributes += ' ' + value + "='" + text + "'";
        for (int count = random.bounded(8) - 5; count > 0; --count) {
            const bool isLink = value == "release-notes" || value == "readme";
            content +=
                isLink && depth < 9 ? randomElement(random, value, 9) : '<' + value + '>' + text + "</" + value + '>';
        }
    }
    if (random.bounded(3) == 0 && depth < 10)
        content += randomElement(random, "file", 10);
    for (int count = depth < 3 ? random.bounded(4) : 0; count > 0; --count)
        content +=
            randomElement(random, random.bounded(2) ? "package" : "package-set", name == "package" ? 9 : depth + 1);
    return '<' + name + attributes + '>' + content + "</" + name + '>';
}

} // namespace

class CatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void values_data()
    {
        columns<QString, QString>("xml", "value");
        row("any root", "<list><package name='a'/></list>", "name=a");
        row("child before attribute", "<s><package name='a'><name>b</name></package></s>", "name=b");
        row("first child", "<s><package><name>a</name><name>b</name></package></s>", "name=a");
        row("empty child counts", "<s name='x'><package><name/></package></s>", "name=");
        row("file before package", "<s><package><status>a</status><file status='b'/></package></s>", "status=b");
        row("package before set", "<s status='a'><package><status>b</status></package></s>", "status=b");
        row("only the first file", "<s><package><file/><file name='b'/></package></s>", "name=");
        row("set after its package", "<s><package/><name>a</name></s>", "name=a");
        row("nearest set", "<s name='a'><package-set name='b'><package/></package-set></s>", "name=b");
        row("root named like a value", "<comment>x<package><name>a</name></package>y</comment>", "comment=xay");
        row("markup in a value", "<s><package><name>a<b>b</b>c</name></package></s>", "name=abc");
        row("base and url", "<s base-url='http://h/d'><package url='/a.zip'/></s>", "url=http://h/d/a.zip");
        row("base alone", "<s base-url='http://h/d.zip'><package/></s>", "url=http://h/d.zip");
        row("sums", "<s platform='a,b'><package><platform>c</platform><file platform='d'/></package></s>",
            "platforms=a b c d");
        row("both", "<s><package language='de'><language>en</language></package></s>", "languages=de en");
        row("notes without language", "<s><package><release-notes url='n'/></package></s>", "notes=en=n");
        row("raw language", "<s><package language='de en'><release-notes url='n'/></package></s>", "notes=de en=n");
        row("package's url", "<s><package url='p.zip'><release-notes language='de'/></package></s>", "notes=de=p.zip");
        row("notes as attribute", "<s><package release-notes='n'><language>fr</language></package></s>", "notes=fr=n");
        row("attribute looks into file", "<s><package readme='n' language='a'><file language='b'/></package></s>",
            "readme=b=n");
        row("child does not", "<s><package language='a'><file language='b'/><readme url='n'/></package></s>",
            "readme=a=n");
        row("outer notes first", "<s><readme url='o1'/><readme url='o2'/><package><readme url='i'/></package></s>",
            "readme=en=o2 en=o1 en=i");
        row("all",
            "<softwareList base-url='http://h/'><package type='t' public-name='P' release='1' public-release='1.0' "
            "comment='c' readme='r'><file url='a.zip' file-size='2kB' "
            "release-date='2020-01-02'/></package></softwareList>",
            "type=t|name=|public-name=P|release=1|public-release=1.0|status=|id=1-2020-01-02T00:00:00-2048|comment=c"
            "|url=http://h/a.zip|suffix=zip|flags=0|platforms=|languages=|notes=|readme=en=r");
    }
    void values()
    {
        QFETCH(QString, xml);
        QFETCH(QString, value);
        LogCapture quiet;
        const PackageInfoList packages = parse(xml.toUtf8());
        QCOMPARE(packages.size(), 1);
        const QString all = described(packages.first());
        QVERIFY2(all.contains('|' + value + '|'), qPrintable(all));
    }

    void order()
    {
        LogCapture quiet;
        QStringList names;
        for (const PackageInfo &package :
             parse("<s><package-set><package name='3'/><package-set><package name='4'/></package-set></package-set>"
                   "<package name='1'/><other><package name='x'/></other>"
                   "<package-set><package name='5'/></package-set><package name='2'/></s>"))
            names << package.name;
        QCOMPARE(names.join(""), QStringLiteral("12345"));
    }

    void oneRuleForTreeAndNodes()
    {
        LogCapture quiet;
        QRandomGenerator random(7);
        int seen = 0;
        for (int round = 0; round < 200; ++round) {
            QByteArray xml = randomElement(random, random.bounded(5) ? "softwareList" : "name", 0);
            QBuffer device(&xml);
            device.open(QIODevice::ReadOnly);
            const std::unique_ptr<QDomDocument> document(XmlUtils::parseXml(&device, nullptr));
            PackageInfoList fromNodes;
            DownloadManager::parseSet(document->documentElement(), fromNodes);
            const PackageInfoList packages = parse(xml);
            QList<QDomElement> nodes;
            collect(document->documentElement(), nodes);
            QCOMPARE(packages.size(), nodes.size());
            QCOMPARE(packages.size(), fromNodes.size());
            for (int i = 0; i < packages.size(); ++i, ++seen) {
                const QDomElement &node = nodes.at(i);
                PackageInfo single, found = packages[i];
                DownloadManager::parsePackage(node, single);
                found.name = DownloadManager::findString(node, "name");
                found.status = DownloadManager::findString(node, "status");
                found.url = DownloadManager::findString(node, "base-url") + DownloadManager::findString(node, "url");
                found.platforms.clear();
                found.releaseNotes.clear();
                found.readme.clear();
                DownloadManager::findAllStrings(node, "platform", found.platforms);
                QCOMPARE(DownloadManager::findAllTranslatedUrls(node, "release-notes", found.releaseNotes),
                         packages[i].releaseNotes.size());
                DownloadManager::findAllTranslatedUrls(node, "readme", found.readme);
                for (const PackageInfo &package : { found, single, fromNodes[i] })
                    QCOMPARE(described(package), described(packages[i]));
            }
        }
        QVERIFY(seen > 100);
    }

    void sizes()
    {
        const QString cases = "=0,2048=2048, 2048 =2048,4kB=4096,4KB=4096,1.5MB=1048576,12.9mb=12582912,12 MB=12582912,"
                              "1e3kB=1024000,abc=0,MB=0,5GB=0,-5=0,-5MB=0,infMB=0,nanMB=0,1e300MB=0,"
                              "8796093022208MB=-9223372036854775808," // 2^63, to be read as unsigned
                              "9223372036854775808=-9223372036854775808,18446744073709551615=-1,18446744073709551616=0";
        for (const QString &one : cases.split(',')) {
            const QString text = one.section('=', 0, 0);
            QCOMPARE(text + '=' + QString::number(DownloadManager::parseFileSize(text)), one);
        }
    }

    /// Whatever is read by hand is what Qt reads.
    void dates()
    {
        for (const char *text :
             { "2011-04-05 13:45:59", "2011-04-05", "05.04.2011", "2011-02-30", "2011-04-05 24:00:00",
               "2011-04-05T13:45:59", "2011-04-05 ", "0000-01-01", "2011-0a-05", "2011-04-0:", "" }) {
            const QDateTime date = DownloadManager::parseReleaseDate(text);
            const QDateTime asTime = QDateTime::fromString(text, "yyyy-MM-dd hh:mm:ss");
            const QDateTime asDay = QDateTime::fromString(text, "yyyy-MM-dd");
            QVERIFY2(date == (asTime.isValid() ? asTime : asDay.isValid() ? asDay : QDateTime()), text);
            QVERIFY2(date.isNull() != date.isValid(), text);
        }
    }

    void suffixes()
    {
        const QString cases =
            "http://h/setup.exe exe,pkg.tar.gz tar.gz,pkg.tar..bz2 tar.bz2,Tool.mpkg.zip mpkg,a.zip zip,"
            "Tool.mpkg.ZIP ZIP,file.gz gz suspicious,archive.jpeg2000 jpeg2000 suspicious,"
            "http://h.example/file example/file suspicious,  suspicious,"
            "http://me:s3cret@h.example/file example/file suspicious";
        const QString warning("DownloadManager::parsePackageType() -> parsed suspicious package suffix '%1' in %2");
        for (const QString &one : cases.split(',')) {
            LogCapture log;
            const QString url = one.section(' ', 0, 0), suffix = one.section(' ', 1, 1);
            QCOMPARE(DownloadManager::parsePackageSuffix(url), suffix);
            QCOMPARE(log.take().join('|'),
                     one.endsWith("suspicious") ? warning.arg(suffix, QString(url).remove(":s3cret")) : QString());
        }
    }

    void logIsNotFlooded()
    {
        LogCapture log;
        QCOMPARE(parse("<s>" + QByteArray("<package/>").repeated(103) + "</s>").size(), 103);
        const QStringList lines = log.take();
        QCOMPARE(lines.size(), 101);
        QCOMPARE(lines.last(), QString("DownloadManager::parsePackageType() -> 3 more suspicious package suffixes"));
    }

    void refused_data()
    {
        columns<QByteArray>("xml");
        const auto many = [](const QByteArray &element) { return element.repeated(50'000); };
        const QByteArray packages = many("<package platform='x'><readme url='y'/></package>");
        const QByteArray url(2000, 'u');
        QByteArray words, others;
        for (int i = 0; i < 50'000; ++i) {
            if (i < 9000)
                words += QByteArray::number(i) + ' ';
            others += "<package platform='x" + QByteArray::number(i) + "'/>";
        }
        row("no XML", QByteArray("404 not found"));
        row("broken", QByteArray("<s><package>"));
        row("words times packages", "<s platform='" + words + "'>" + others + "</s>");
        row("links times packages", "<s>" + many("<readme url='a'/>") + packages + "</s>");
        row("long base times packages", "<s base-url='" + url + "'>" + packages + "</s>");
        row("long url times links", "<s><url>" + url + "</url>" + many("<readme/>") + "<package/></s>");
        // Shared by all, and walked for each.
        row("words in an index", "<s platform='" + words + "'>" + many("<package/>") + "</s>");
        row("names in a table", "<s public-name='" + QByteArray(1000, 'n') + "'>" + many("<package/>") + "</s>");
        for (const char *value : { "release", "platform", "url", "comment" })
            row(value, QByteArray("<s><package ") + value + "='" + QByteArray(65'537, 'v') + "'/></s>");
    }
    void refused()
    {
        QFETCH(QByteArray, xml);
        LogCapture log;
        LogQt::setLevel(Log::Warning);
        QVERIFY(parse(xml).isEmpty());
        QVERIFY(log.take().contains("XML parser error"));
    }

    void richRoots_data()
    {
        columns<QByteArray, int>("package", "packages");
        const QByteArray plain = "\n  <package>\n    <name>QC-%</name>\n    <public-name>Quorvel QC %</public-name>\n"
                                 "    <release>10.2.%</release>\n    <public-release>10.2</public-release>\n"
                                 "    <status>STABLE</status>\n    <file>\n      <url>firmware/qc-%.zip</url>\n"
                                 "      <file-size>%kB</file-size>\n      <release-date>2024-03-05</release-date>\n"
                                 "    </file>\n  </package>";
        row("as many as a document holds", plain, (16 << 20) / int(plain.size() + 24));
        row("each with values of its own",
            QByteArray("<package name='%' platform='QC-%' language='es' url='%.zip' file-size='%' "
                       "release-date='2024-03-05'><release-notes language='en' url='n/%.html'/></package>"),
            20'000);
    }
    void richRoots()
    {
        QFETCH(QByteArray, package);
        QFETCH(int, packages);
        QByteArray xml = "<s base-url='http://updates.example/' language='de en fr it' platform='";
        for (int i = 0; i < 12; ++i)
            xml += "platform-" + QByteArray::number(i) + ' ';
        xml += "'>";
        for (const char *language : { "de", "en", "fr", "it", "es", "nl" })
            xml += QByteArray("<release-notes language='") + language + "' url='http://updates.example/notes.html'/>";
        for (int i = 0; i < packages; ++i)
            xml += QByteArray(package).replace('%', QByteArray::number(i));
        xml += "</s>";
        [[maybe_unused]] const qint64 before = peakKiB(true);
        QCOMPARE(parse(xml).size(), packages);
#ifndef __SANITIZE_ADDRESS__
        const qint64 MiB = (peakKiB(false) - before) / 1024;
        QVERIFY2(MiB < 64, QByteArray::number(MiB));
#endif
    }

    void sharedValues()
    {
        // Large, and still no more than one copy of each value: 20,000 packages times a comment of 64 KiB.
        const PackageInfoList packages = parse("<s base-url='a.zip'><comment>" + QByteArray(1 << 16, 'c') + "</comment>"
                                               + QByteArray("<readme url='a'/>").repeated(2000)
                                               + QByteArray("<package/>").repeated(20'000) + "</s>");
        QCOMPARE(packages.size(), 20'000);
        QVERIFY(packages.first().comment.isSharedWith(packages.last().comment));
        QVERIFY(packages.first().readme.isSharedWith(packages.last().readme));
    }

private:
    static void collect(const QDomElement &set, QList<QDomElement> &packages)
    {
        for (QDomElement e = set.firstChildElement("package"); !e.isNull(); e = e.nextSiblingElement("package"))
            packages << e;
        for (QDomElement e = set.firstChildElement("package-set"); !e.isNull(); e = e.nextSiblingElement("package-set"))
            collect(e, packages);
    }
};

QTEST_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
