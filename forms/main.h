/*
 * Declares the main window and the text function of its clock. The controls are public, created
 * once in the constructor and owned through Qt's parent links. Other windows reach this one
 * through windows(), as the delete window does to switch the action buttons off after a deletion.
 */
#pragma once
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTime;
class QTimer;

namespace controls {
class Anchors;
class FolderCombo;
class ViewLink;
class FileList;
class FolderTree;
class FlatButton;
class Label;
} // namespace controls

namespace forms {

class TKorvane : public QWidget {
    Q_OBJECT
public:
    explicit TKorvane(QWidget* parent = nullptr);

    QWidget* BKGRNDImage;
    QLabel* Image2;
    QLabel* Image3;
    QLabel* Image4;
    controls::Label* Label1;
    controls::Label* Label4;
    QLabel* Image19;
    controls::Label* Label6;
    QLabel* Image75;
    QLabel* Image76;
    QLabel* Image77;
    controls::Label* RLab;
    controls::FolderTree* Dirs;
    controls::FolderCombo* Drives;
    controls::FileList* Files;
    controls::ViewLink* Link;

    controls::FlatButton* CopyIn;
    controls::FlatButton* MoveIn;
    controls::FlatButton* Del;
    controls::FlatButton* SpeedButton1;
    controls::FlatButton* Quit;
    controls::FlatButton* RefreshDir;
    // Single-shot, armed again by Timer1Timer for the next whole second.
    QTimer* Timer1;

    QGroupBox* GroupBox1;
    QRadioButton* vsIcons;
    QRadioButton* vsLists;
    QRadioButton* vsSmall;
    QCheckBox* ShowColumns;
    QCheckBox* Grid;
    QRadioButton* vsRep;

    void CopyInClick();
    void MoveInClick();
    void DelClick();
    void SpeedButton1Click();
    void QuitClick();
    void RefreshDirClick();
    void Timer1Timer();
    // Enables the action buttons on a change in the list, without looking at what is selected.
    void FilesChange();

    // The three action buttons share one enabled state.
    void setActionsEnabled(bool on);

    void vsIconsClick();
    void vsListsClick();
    void vsSmallClick();
    void vsRepClick();
    void ShowColumnsClick();
    void GridClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Refuses to close and opens the quit confirmation instead.
    void FormCloseQuery();
    // Shows the quit window and sets its countdown to 30, also when one is already running.
    void openQuit();
    // Takes a FileList::ViewStyle as an int, since a nested enum cannot be named while FileList is
    // only declared here.
    void setViewStyle(int style);
    controls::Anchors* anchors_;
};

// The clock's text for a time: the user's time format with seconds, no zone.
QString clockText(const QTime& time);

} // namespace forms
