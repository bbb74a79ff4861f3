// bmpdecode IN.bmp [OUT.png]: decodes IN with the program's loader; writes OUT as PNG when given.
// Exit status 0 on success; 1 with the reason on stderr when the file is refused.
#include "decoder/BmpDecoder.h"

#include <QImageWriter>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bmpdecode IN.bmp [OUT.png]\n");
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const bmp::Decoded decoded = bmp::decodeFile(in);
    if (!decoded.ok()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(decoded.error));
        return 1;
    }
    if (argc == 3) {
        QImageWriter writer(QString::fromLocal8Bit(argv[2]), "png");
        if (!writer.write(decoded.image)) {
            std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(writer.errorString()));
            return 1;
        }
    }
    return 0;
}
