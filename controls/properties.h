#pragma once
// The properties of a file, folder or place, in a small window of the
// program's dark look. A folder's content is counted off the UI thread and
// the figures grow as it counts.
#include "shell/jobs.h"
#include "shell/places.h"
#include <QByteArray>
#include <QMap>
#include <QWidget>

class QFormLayout;
class QLabel;
namespace shell {
class FolderCounter;
struct ItemInfo;
} // namespace shell

namespace controls {

class PropertiesBox : public QWidget {
    Q_OBJECT
public:
    // An item with a path. `parent` is the window it belongs to (it stays
    // a window of its own).
    explicit PropertiesBox(const QByteArray& path, QWidget* parent = nullptr);
    // A place without a path (the computer).
    explicit PropertiesBox(const shell::Place& place, QWidget* parent = nullptr);
    ~PropertiesBox() override;

    // The text shown for a caption ("Размер"), empty when there is no such row.
    QString field(const QString& caption) const;
    QStringList captions() const;
    bool counting() const { return m_counting; }
    // The item's figures are still being read (its disk has not answered).
    bool loading() const { return m_loading; }

signals:
    void loaded();
    void countFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void fill(const QByteArray& path, const shell::ItemInfo& info);
    void addRow(const QString& caption, const QString& value);
    // After row `at`; at the end for -1.
    void insertRow(int at, const QString& caption, const QString& value);
    void setRow(const QString& caption, const QString& value);
    void onCounted(qint64 bytes, qint64 files, qint64 folders, bool done);

    QFormLayout* m_form = nullptr;
    QMap<QString, QLabel*> m_values;
    QStringList m_order;
    shell::FolderCounter* m_counter = nullptr;
    bool m_counting = false;
    bool m_loading = false;
    shell::Job m_info;
};

} // namespace controls
