// Adds notes to a data folder's user database one after another, as fast as
// it can, and writes each note's ID to standard output once its save has
// returned — the durability test kills it at random moments and then looks
// for every ID it wrote.
#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

#include "data/data_module.h"
#include "directory/notebook.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: note_writer DATA_FOLDER USER_FOLDER\n");
        return 2;
    }
    urbis::data::TDM dm;
    dm.SetLocation(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    dm.ConvertAutoIncFields();
    if (!dm.OpenDatabases()) {
        std::fprintf(stderr, "note_writer: %s\n", qPrintable(dm.LastError()));
        return 1;
    }
    urbis::directory::TNotebook notebook(dm);
    for (int i = 0;; ++i) {
        urbis::directory::TNote note;
        note.Name = QStringLiteral("Заметка %1").arg(i);
        note.NameLib = QStringLiteral("DEFAULT");
        note.NamePic = QStringLiteral("1");
        note.Text = QString(200, QLatin1Char('x'));
        note.X = i;
        note.Y = -i;
        const std::optional<int32_t> id = notebook.AddNoteToGroup(QStringLiteral("Поток"), note);
        if (!id) {
            std::fprintf(stderr, "note_writer: %s\n", qPrintable(notebook.LastError()));
            return 1;
        }
        // Straight to the pipe, unbuffered: what is written is what the test reads.
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%d\n", *id);
        if (write(STDOUT_FILENO, line, static_cast<size_t>(n)) != n) return 1;
    }
}
