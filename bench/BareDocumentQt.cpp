/*
 * Times line appends on a plain QTextDocument: each call replaces the whole text untimed, then
 * clocks only the insertions at its end.
 */
#include <QPlainTextDocumentLayout>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <chrono>

#include "BareDocument.h"

namespace {

QString ToQ(const String& AText) {
  return QString::fromUtf16(AText.data(), static_cast<qsizetype>(AText.size()));
}

// The document a QPlainTextEdit holds, with its layout, and nothing of the widget.
class QtBareDocument final : public BareDocument {
 public:
  // The document takes ownership of the layout and deletes it.
  QtBareDocument() { FDocument.setDocumentLayout(new QPlainTextDocumentLayout(&FDocument)); }

  double AppendMicros(std::span<const String> ALines, int ALevel, int ABatch) override {
    const auto line = [ALines](int AIndex) {
      return ToQ(ALines[static_cast<std::size_t>(AIndex) % ALines.size()]) + u'\n';
    };
    QString text;
    // At level 5000 and batch 10 this fills 4990 lines; the trailing break leaves an empty block
    // for the first timed line.
    for (int i = 0; i < ALevel - ABatch; ++i) text += line(i);
    FDocument.setPlainText(text);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < ABatch; ++i) {
      QTextCursor cursor(&FDocument);
      cursor.movePosition(QTextCursor::End);
      cursor.insertText(line(i));
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count() / ABatch;
  }

 private:
  QTextDocument FDocument;
};

}  // namespace

std::unique_ptr<BareDocument> BareDocument::Create() {
  return std::make_unique<QtBareDocument>();
}
