// Where the edited map comes from and goes back to: the project record of a
// data folder (its blob in BASE/data.dat), a blob file (raw deflate, as the
// record keeps it) or a stream file (the map stream uncompressed).
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>

#include "map/model/data_map.h"

namespace urbis::mapedit {

enum class TMapForm { Data, Blob, Stream };

struct TMapSource {
    TMapForm Form = TMapForm::Stream;
    QString Path;  // the data folder, or the file
};

// The project's home view, when the record gives one.
struct THomeView {
    double X = 0, Y = 0, Scale = 0;
    std::optional<int32_t> Background;  // the map's background colour, 0x00BBGGRR
};

class TMapDocument {
    Q_DECLARE_TR_FUNCTIONS(urbis::mapedit::TMapDocument)

public:
    // Writes the bytes to an open file; true when all of them went. Every
    // file a save makes goes through it (tests put a failing one in).
    using TWriter = std::function<bool(QIODevice& out, const QByteArray& bytes)>;
    static bool PlainWrite(QIODevice& out, const QByteArray& bytes);
    TWriter Writer = PlainWrite;

    // Reads the map into `map`; the source becomes the document's.
    bool Load(const TMapSource& source, TDataMap& map, QString* error);
    const TMapSource& Source() const { return m_source; }
    const std::optional<THomeView>& Home() const { return m_home; }

    // Writes the map back where it came from.
    bool Save(const TDataMap& map, QString* error) { return SaveTo(map, m_source, error); }
    // Writes it to another place, which becomes the document's on success.
    // A file is written beside its name and renamed over it only when
    // whole; a project record is rewritten in one transaction, after
    // data.dat has been copied to data.dat.bak.
    bool SaveTo(const TDataMap& map, const TMapSource& target, QString* error);

    // The map's bytes in a form (Data and Blob: the deflated stream).
    static QByteArray Encode(const TDataMap& map, TMapForm form);
    // BASE/data.dat of a data folder; empty when the folder has no BASE.
    static QString DataFile(const QString& folder);

private:
    bool WriteFile(const QString& path, const QByteArray& bytes, QString* error) const;
    bool SaveRecord(const QString& folder, const QByteArray& blob, QString* error) const;

    TMapSource m_source;
    std::optional<THomeView> m_home;
};

}  // namespace urbis::mapedit
