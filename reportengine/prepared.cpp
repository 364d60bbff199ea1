/*
 * Keeps a prepared report's pages in a temporary file as they are added, recording where each page
 * starts, and reads pages back on demand through a small most-recently-used cache. Pages and items
 * are written with QDataStream at a fixed stream version, field by field, in one order that the
 * reader mirrors exactly. save copies the outline and every page into one file behind a header
 * check. load reads such a file and passes each page back through addPage, so a loaded report
 * again lives in a fresh temporary file.
 */
#include "prepared.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

namespace vx::reportengine {

namespace {

const quint32 kMagic = 0x56585250;  // "VXRP"
const quint32 kVersion = 1;

QDataStream& operator<<(QDataStream& s, const PageItem& i)
{
    // The reader takes the fields back in this same order. A change to one side without the other
    // misreads every field after the first difference.
    s << quint8(i.kind) << i.rect << i.text << i.value << i.font << i.fontSize << i.style << i.align << i.frame
      << i.frameWidth << i.color << i.fill << i.wrap << i.checked << i.image << i.barcodeType << i.row << i.band
      << i.repeated;
    return s;
}

QDataStream& operator>>(QDataStream& s, PageItem& i)
{
    // The kind travels as one byte and is cast back to the enum after the read.
    quint8 kind = 0;
    s >> kind >> i.rect >> i.text >> i.value >> i.font >> i.fontSize >> i.style >> i.align >> i.frame
      >> i.frameWidth >> i.color >> i.fill >> i.wrap >> i.checked >> i.image >> i.barcodeType >> i.row >> i.band
      >> i.repeated;
    i.kind = PageItem::Kind(kind);
    return s;
}

void writePage(QDataStream& s, const PreparedPage& p)
{
    // Page layout: size, item count, then the items in order.
    s << p.size << quint32(p.items.size());
    for (const auto& i : p.items)
        s << i;
}

bool readPage(QDataStream& s, PreparedPage& p)
{
    quint32 n = 0;
    s >> p.size >> n;
    // A count above a million is treated as a damaged stream and rejected before resize allocates
    // for it.
    if (s.status() != QDataStream::Ok || n > 1000000)
        return false;
    p.items.resize(n);
    for (auto& i : p.items)
        s >> i;
    // A read error inside any item is detected only here, after all items have been read.
    return s.status() == QDataStream::Ok;
}

} // namespace

PreparedReport::PreparedReport() = default;
PreparedReport::~PreparedReport() = default;

QString PreparedReport::totalPagesMark()
{
    return QStringLiteral("\x01TotalPages\x01");
}

QString PreparedReport::resolve(const QString& text) const
{
    // Quick path: a text without the mark's control character is returned as it is, without a copy
    // or a search.
    if (!text.contains(QLatin1Char('\x01')))
        return text;
    QString t = text;
    // Every mark becomes the current page count, so in a 12-page report each occurrence reads 12.
    return t.replace(totalPagesMark(), QString::number(pageCount()));
}

void PreparedReport::clear()
{
    // Dropping the store removes the temporary file, and clearing offsets_ makes pageCount() zero.
    store_.reset();
    offsets_.clear();
    outline_.clear();
    cache_.clear();
}

void PreparedReport::openStore()
{
    // The trailing XXXXXX is replaced with unique characters; a failure to create the file throws.
    auto f = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vexaro-reporte-XXXXXX"));
    if (!f->open())
        throw std::runtime_error("no se pudo crear el archivo temporal del reporte");
    store_ = std::move(f);
}

void PreparedReport::addPage(const PreparedPage& page)
{
    if (!store_)
        openStore();
    // A page() read may have moved the file position, so each write seeks to the end first.
    store_->seek(store_->size());
    // The offset is taken before writing, so it points at the start of this page's data.
    offsets_.push_back(store_->pos());
    QDataStream s(store_.get());
    s.setVersion(QDataStream::Qt_6_0);
    writePage(s, page);
}

std::shared_ptr<const PreparedPage> PreparedReport::page(int index) const
{
    // A linear scan over at most kCachePages entries. A hit is moved to the front with splice,
    // which moves the entry without copying the page.
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first == index) {
            cache_.splice(cache_.begin(), cache_, it);
            return cache_.front().second;
        }
    }
    auto p = std::make_shared<PreparedPage>();
    // An out-of-range index, or a report with no store, yields an empty page, and that empty page
    // is cached under the index like any other.
    if (index >= 0 && index < pageCount() && store_) {
        store_->seek(offsets_[std::size_t(index)]);
        QDataStream s(store_.get());
        s.setVersion(QDataStream::Qt_6_0);
        readPage(s, *p);
    }
    cache_.emplace_front(index, p);
    // The least recently used page falls off the back; with kCachePages at 6, reading a seventh
    // distinct page evicts the oldest.
    if (int(cache_.size()) > kCachePages)
        cache_.pop_back();
    return p;
}

qint64 PreparedReport::storedBytes() const
{
    return store_ ? store_->size() : 0;
}

bool PreparedReport::save(const QString& path, QString* error) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = f.errorString();
        return false;
    }
    QDataStream s(&f);
    s.setVersion(QDataStream::Qt_6_0);
    // Header: magic, version, page count and outline size, then the outline entries, then the
    // pages.
    s << kMagic << kVersion << quint32(pageCount()) << quint32(outline_.size());
    for (const auto& o : outline_)
        s << o.text << qint32(o.page) << o.y;
    for (int i = 0; i < pageCount(); ++i) {
        writePage(s, *page(i));
        // Pages are written one by one; the cache keeps only the last few.
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any earlier file at the path unchanged.
    if (!f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

bool PreparedReport::load(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    QDataStream s(&f);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0, pages = 0, entries = 0;
    s >> magic >> version >> pages >> entries;
    if (magic != kMagic || version != kVersion || entries > 1000000) {
        *error = QStringLiteral("no es un reporte preparado de este programa");
        return false;
    }
    // Clearing comes only after the header passes, so a file that is not a prepared report leaves
    // the current pages in place.
    clear();
    for (quint32 i = 0; i < entries; ++i) {
        OutlineEntry o;
        qint32 page = 0;
        s >> o.text >> page >> o.y;
        o.page = page;
        outline_.push_back(o);
    }
    for (quint32 i = 0; i < pages; ++i) {
        PreparedPage p;
        if (!readPage(s, p)) {
            // A damaged page discards the pages already added, so a failed load leaves an empty
            // report rather than a partial one.
            clear();
            *error = QStringLiteral("el archivo está dañado");
            return false;
        }
        // Each loaded page is written again into this report's own temporary file and gets its own
        // offset.
        addPage(p);
    }
    return true;
}

} // namespace vx::reportengine
