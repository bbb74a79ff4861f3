#pragma once

class QThreadPool;

namespace workers {

// Thread pools for work that can block on storage (opening, reading, stat, listing a folder). The
// program keeps them to its end and never joins them: quitting must not wait for a worker stuck in a
// read that never returns, as on a dead network mount, which it would on Qt's global pool (the
// application waits for that one as it goes). A task still running at exit is simply ended with the
// process, so it must hold nothing that has to be written back.
class UnjoinedPool
{
public:
    // Decodes and other long reads of a file.
    static QThreadPool& decodes();
    // Quick looks at files and folders (a file's identity, a folder's names): kept apart from the
    // decodes so that they never queue behind one.
    static QThreadPool& looks();
};

} // namespace workers
