// The Linux reference of bench_startup.py: a plain Qt Widgets window of the program's client
// size, with nothing of ours in it. With --controls it carries what the program's layouts put in
// the window, made straight with Qt: the window's font, the edit, the button and the log with its
// vertical scroll bar, at their places and with their texts.

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <string_view>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool controls = argc > 1 && std::string_view(argv[1]) == "--controls";
  QWidget window(nullptr, Qt::Window);
  window.setWindowTitle(QStringLiteral("FrmMain"));
  window.resize(350, 325);
  if (controls) {
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    window.setFont(font);
    // Owned by the window, as its children.
    auto* log = new QPlainTextEdit(QStringLiteral("memMsg\n"), &window);
    log->setGeometry(8, 128, 334, 193);
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* button = new QPushButton(QStringLiteral("Count"), &window);
    button->setGeometry(200, 40, 75, 25);
    auto* edit = new QLineEdit(QStringLiteral("100"), &window);
    edit->setGeometry(24, 24, 121, 21);
    log->setFocus();  // the first control in tab order, as the program's form does
  }
  window.show();
  return QApplication::exec();
}
