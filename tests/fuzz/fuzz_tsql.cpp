// libFuzzer target for the embedded server's T-SQL front end: any bytes, as a statement or a
// batch, must end in rows or in a ServerError. Built with clang only when asked:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DCLINORA_FUZZER=ON
//   cmake --build build-fuzz -j2 --target fuzz_tsql
//   LD_PRELOAD=$(clang -print-file-name=libclang_rt.asan-x86_64.so) ASAN_OPTIONS=detect_leaks=0 \
//       build-fuzz/bin/fuzz_tsql -max_total_time=60 <corpus folder>
// (the sanitizer runtime is shared, since clinora_db is a shared library; a corpus can be made
// from the statement column of tests/data/statements.tsv)

#include "server/EmbeddedServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

server::EmbeddedServer &fuzzServer()
{
    static QTemporaryDir dir;
    static std::unique_ptr<server::EmbeddedServer> srv = [] {
        auto s = std::make_unique<server::EmbeddedServer>(dir.path());
        s->execute(QStringLiteral("insert into Patient_Data..tbMaster (HospNum, LastName) values ('00000001', 'X')"));
        return s;
    }();
    return *srv;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    server::EmbeddedServer &srv = fuzzServer();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        srv.beginTransaction();
        srv.execute(text, QVariantList(16, QStringLiteral("1")));
    } catch (const server::ServerError &) {
    }
    srv.rollbackTransaction();
    return 0;
}
