#include <QStringDecoder>

#include "scale_text_decoder.h"

namespace {

// Qt's converter: ICU's code pages where Qt was built with it (as Debian's is).
class QtCodePage final : public CodePage {
 public:
  explicit QtCodePage(QStringDecoder decoder) : decoder_(std::move(decoder)) {}

  std::string ToUtf8(std::string_view bytes) override {
    const QString text = decoder_.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return text.toStdString();
  }

 private:
  QStringDecoder decoder_;
};

}  // namespace

std::unique_ptr<CodePage> OpenCodePage(std::string_view name) {
  // Stateless: each text is decoded on its own, a cut sequence at its end
  // becomes U+FFFD instead of waiting for the next text.
  QStringDecoder decoder(std::string(name).c_str(), QStringConverter::Flag::Stateless);
  if (!decoder.isValid()) return nullptr;
  return std::make_unique<QtCodePage>(std::move(decoder));
}
