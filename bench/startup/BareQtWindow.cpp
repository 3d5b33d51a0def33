// The Linux reference of bench_startup.py: a plain Qt Widgets window of the program's client
// size, with nothing of ours in it. With --controls it carries what the program's layouts put in
// the window, made straight with Qt: the window's font, the edit, the button and the log with its
// vertical scroll bar, at their places and with their texts. Its button appends a line to the
// log, as a run's last line goes in (bench_paste.py times it beside the program's Count). With
// --wrap-anywhere as well the log wraps lines anywhere, as the program's does while it holds a
// long line: wrapped at words, one long word takes Qt time that grows with the square of it.

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>
#include <QWidget>
#include <string_view>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool controls = argc > 1 && std::string_view(argv[1]) == "--controls";
  const bool anywhere = argc > 2 && std::string_view(argv[2]) == "--wrap-anywhere";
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
    if (anywhere) log->setWordWrapMode(QTextOption::WrapAnywhere);
    auto* button = new QPushButton(QStringLiteral("Count"), &window);
    button->setGeometry(200, 40, 75, 25);
    QObject::connect(button, &QPushButton::clicked, log,
                     [log] { log->appendPlainText(QStringLiteral("Total Sum:10100")); });
    auto* edit = new QLineEdit(QStringLiteral("100"), &window);
    edit->setGeometry(24, 24, 121, 21);
    log->setFocus();  // the first control in tab order, as the program's form does
  }
  window.show();
  return QApplication::exec();
}
