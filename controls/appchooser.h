#pragma once
// The application chooser ("Другая программа..."): every installed
// application, filtered by what is typed, with "Запомнить для файлов этого
// типа" making the chosen one the default for the file's type. A small
// window of the program's dark look, like the properties; the applications
// come from a job.
#include "shell/apps.h"
#include "shell/jobs.h"
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace controls {

class FlatButton;

class AppChooser : public QWidget {
    Q_OBJECT
public:
    // For the file at `path`; `why` (a failure to open it) leads the prompt.
    AppChooser(const QByteArray& path, const QString& why, QWidget* parent = nullptr);

    QString prompt() const;
    QLineEdit* filter() const { return m_filter; }
    QListWidget* list() const { return m_list; }
    QCheckBox* remember() const { return m_remember; }
    // The applications have come and are listed.
    bool loaded() const { return m_loaded; }
    // The id of the selected application among those shown; empty for none.
    QByteArray selectedId() const;

signals:
    void appsLoaded();
    // "Открыть": the chosen application, and whether to remember it for `contentType`.
    void chosen(const QByteArray& appId, bool remember, const QString& contentType);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(const shell::Apps& apps, const QString& contentType);
    void applyFilter();
    void accept();

    QLabel* m_prompt = nullptr;
    QLineEdit* m_filter = nullptr;
    QListWidget* m_list = nullptr;
    QCheckBox* m_remember = nullptr;
    FlatButton* m_open = nullptr;
    QString m_contentType;
    bool m_loaded = false;
};

} // namespace controls
