#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace quorlen {

// Makes one control accept files and folders dragged from the desktop's file manager: each
// drop's local paths are collected in drop order and announced once through OnDrop.
class TFileDrop : public QObject {
    Q_OBJECT

public:
    explicit TFileDrop(QObject* owner);
    ~TFileDrop() override;

    const QStringList& Files() const { return m_files; }
    int FileCount() const { return static_cast<int>(m_files.size()); }

    bool EnableDrop() const { return m_enabled; }
    // Ignored while no control is set.
    void setEnableDrop(bool on);

    QWidget* DropControl() const { return m_control; }
    // Attaches to a control (switching drops on) or, with null, detaches and switches them off.
    void setDropControl(QWidget* control);

    std::function<void(TFileDrop&)> OnDrop;

    // Collects one drop's paths and fires OnDrop; what the drop event handler calls.
    void HandleDrop(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HookDropControl();
    void UnhookDropControl();

    QStringList m_files;
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_attached;  // the widget whose events we watch
    bool m_enabled = false;
};

}  // namespace quorlen
