#include "shell/start_sequence.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

#include "map/model/cp1251.h"
#include "shell/app_paths.h"
#include "shell/main_window.h"
#include "shell/splash.h"

namespace urbis::shell {

TStartSequence::TStartSequence(TMainWindow& window, TSplash& splash, QString dataFolder)
    : m_window(&window), m_splash(&splash), m_dataFolder(std::move(dataFolder)) {}

void TStartSequence::Problem(const QString& text) {
    m_report.Problems << text;
    m_splash->ShowProblem(text);
}

void TStartSequence::Step(bool show) {
    // The bar repaints at once on every value: steps with nothing behind
    // them wait for the next one shown.
    m_report.Progress.push_back(m_counter);
    if (show) {
        m_splash->SetProgress(m_counter);
        QApplication::processEvents();
    }
    ++m_counter;
}

TStartReport TStartSequence::Run() {
    TMainWindow& window = *m_window;
    TSplash& splash = *m_splash;
    CleanPrivateTemp();
    window.SetSection(0);
    if (!OpenDatabases()) return m_report;
    ShowCityAndBanners();
    splash.SetProgressMaximum(12);
    LoadIconLibraries();
    ApplyProjectSettings();
    Step();
    if (!LoadMap()) return m_report;
    Step(false);
    Step(false);

    // The directory's panels over the opened data; steps with nothing
    // behind them yet are shown together.
    window.PlaceDirectory();
    for (int i = 0; i < 5; ++i) Step(false);
    window.PlaceNotesOnMap();
    window.PlaceMapBanners();
    Step(false);
    splash.SetProgress(11);
    m_report.Progress.push_back(11);
    QApplication::processEvents();
    window.SetFlight(window.Project().Fly, 60);
    splash.SetProgress(12);
    m_report.Progress.push_back(12);
    const QString attribution = QString::fromStdString(cp1251::ToUtf8(window.Karta().Map().Header().CreatedBy));
    window.SetAttribution(attribution);
    splash.SetAttribution(attribution);
    return m_report;
}

bool TStartSequence::OpenDatabases() {
    data::TDM& dm = m_window->MakeDataModule();
    dm.SetLocation(m_dataFolder, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    dm.ConvertAutoIncFields();
    // Only the city builder and the map editor write the publisher's files.
    dm.SetPublisherFilesReadOnly(true);
    if (m_dataFolder.isEmpty()) {
        Problem(tr("Не найдена папка с данными города (BASE). Установите город рядом с программой "
                               "или в %1.").arg(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
        m_window->DropDataModule();
        return false;
    }
    if (!dm.OpenDatabases()) {
        Problem(tr("Базы данных не открыты: %1").arg(dm.LastError()));
        m_window->DropDataModule();
        return false;
    }
    m_report.DatabasesOpen = true;
    for (const QString& w : dm.Warnings()) Problem(w);
    m_report.Notices = dm.Notices();
    return true;
}

void TStartSequence::ShowCityAndBanners() {
    data::TDM& dm = *m_window->DataModule();
    m_window->SetProject(dm.Project());
    const QString date = QLocale(QLocale::Russian).toString(m_window->Project().DatePublic, QLocale::ShortFormat);
    m_splash->SetDate(date);
    for (int id : {0, 1}) {
        data::TTableView* towns = dm.View(QStringLiteral("TownTable"));
        if (towns && towns->Locate(QStringLiteral("ID"), id)) {
            const QString town = towns->Text(QStringLiteral("NAME"));
            // The whole title, set here once: no application display name
            // is set, since the window system would append it to every title.
            m_window->setWindowTitle(date.isEmpty() ? tr("Урбис %1").arg(town)
                                                    : tr("Урбис %1 (%2)").arg(town, date));
            m_splash->SetCity(town);
            break;
        }
    }

    // The splash banners, from the first four splash adverts.
    if (data::TTableView* banners = dm.View(QStringLiteral("ZastavBanner")); banners && banners->Active()) {
        int slot = 0;
        for (banners->First(); !banners->Eof() && slot < 4; banners->Next(), ++slot) {
            if (!banners->IsNull(QStringLiteral("BannerZastav")))
                m_splash->SetBanner(slot, data::DecodePicture(banners->Bytes(QStringLiteral("BannerZastav"))),
                                    banners->Int(QStringLiteral("Link")));
            if (banners->RecNo() == banners->RecordCount() - 1) break;
        }
    }
    // The first pictures of the VIP and rotating banners; they change once the user is in.
    m_window->AttachBanners();
}

void TStartSequence::LoadIconLibraries() {
    // The icon libraries beside the data; a missing one shows its notes as "Error!".
    const QDir folder(m_dataFolder);
    for (const char* name : {"Default.lib", "Znaki.lib"}) {
        const QString file = folder.filePath(data::FindNoCase(m_dataFolder, QString::fromLatin1(name)));
        if (!QFile::exists(file)) Problem(tr("Нет библиотеки значков %1").arg(QString::fromLatin1(name)));
        m_window->Icons().LoadLibrary(file.toStdString());
        if (std::string_view(name) == "Default.lib") Step();
    }
    m_window->Karta().Painter().SetMpxMapIcon(&m_window->Icons());
    QApplication::processEvents();
}

void TStartSequence::ApplyProjectSettings() {
    data::TDM& dm = *m_window->DataModule();
    dm.ApplyProjectSettings();
    m_window->SetSmoothDrawing(dm.AliasCopy());
    m_window->Karta().Search().ScaleFind = m_window->Project().FindScale;
}

bool TStartSequence::LoadMap() {
    // The map of the project record, its texts measured with the window's
    // fonts as they load. A thread of its own, loading it while the databases
    // opened, gained nothing on a fresh start.
    TMapWidget& karta = m_window->Karta();
    TDataMap& map = karta.Map();
    TLoadReport load;
    const QByteArray blob = m_window->DataModule()->MapBlob();
    // A map that cannot be read for a damaged file ends the start as the
    // damage found while opening does: the city cannot be shown as it is.
    if (const QString damage = m_window->DataModule()->DamageMessage(); !damage.isEmpty()) {
        Problem(damage);
        m_report.DatabasesOpen = false;
        m_window->DropDataModule();
        return false;
    }
    if (!blob.isEmpty()) {
        load = map.LoadMapBlob(data::AsBytes(blob));
        // The city's own map is never edited.
        map.SetAllLocked(true);
    } else {
        Problem(tr("В базе нет карты города: справочник работает, карта пуста."));
        load.Ok = false;
        load.Error.clear();
    }
    // The reader's own words are for whoever mends the data: below the
    // user's line.
    if (!load.Ok && load.Failure == TLoadFailure::TooLarge)
        // A sound map this machine has not the memory for: not damage.
        Problem(tr("Карта города не загружена: карта слишком велика для этой машины: нужно %1 МБ")
                    .arg((load.NeededBytes + (1u << 20) - 1) >> 20));
    else if (!load.Ok && !load.Error.empty())
        Problem(tr("Карта города не загружена: данные карты повреждены.\n%1")
                    .arg(QString::fromStdString(load.Error)));
    else if (load.DroppedEntries > 0 || load.Truncated)
        Problem(tr("Карта загружена не полностью: пропущено объектов — %1").arg(load.DroppedEntries));
    m_report.MapLoaded = load.Ok;
    karta.Search().SetUseIndex(true);
    karta.View().SetScale(m_window->Project().Scale);
    return true;
}

}  // namespace urbis::shell
