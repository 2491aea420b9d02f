// COzTextWnd's paging: opening a file indexes it on a worker under the progress dialog while
// this thread keeps answering its messages; a page read decodes one page.
#include <thread>

#include "FileSource.h"
#include "OzTextWnd.h"

BOOL COzTextWnd::OpenTextFile(const CString& path)
{
    m_nLinesPerPage = m_pTextView->GetLinesPerPage();
    m_nCharsPerLine = m_pTextView->GetCharsPerLine();
    m_nPageChars = m_nLinesPerPage * m_nCharsPerLine;
    m_nWrapWidth = oz::text::kWrapWidth;
    m_strPath = path;
    m_PageIndex.clear();
    m_nLastPage = 0;
    m_pTextView->m_nCurPage = -1;
    SetScrollPage(0);

    CFileSource source(path);
    if (!source.IsOpen()) return FALSE;
    const oz::text::Detected detected = oz::text::DetectEncoding(source);
    m_Encoding = detected.encoding;
    m_bUnicode =
        detected.encoding == oz::text::TextEncoding::Utf16Le || detected.encoding == oz::text::TextEncoding::Utf16Be;
    m_bBigEndian = detected.encoding == oz::text::TextEncoding::Utf16Be;
    m_bUtf8 = detected.encoding == oz::text::TextEncoding::Utf8;

    m_bStopIndex = false;
    m_nIndexPercent = 0;
    const HWND self = m_hWnd;
    oz::text::IndexRequest request;
    request.detected = detected;
    request.linesPerPage = m_nLinesPerPage;
    request.stop = &m_bStopIndex;
    request.progress = [this, self](int percent) {
        m_nIndexPercent = percent;
        ::PostMessage(self, WM_TEXT_INDEX_PROGRESS, 0, 0);
    };

    m_bIndexing = true;
    m_pProgress = std::make_unique<CProgressDlg>(this);
    m_pProgress->Create(IDD_PROGRESSDLG, this);

    std::atomic<bool> done{false};
    oz::text::PageIndex index;
    oz::text::WidthCache& widths = m_pTextView->Widths();
    std::thread worker([&] {
        index = oz::text::BuildPageIndex(source, request, widths);
        done = true;
        ::PostMessage(self, WM_TEXT_INDEX_PROGRESS, 0, 0);
    });
    // This thread goes on answering its messages: sent ones, paints, the storage keys and a
    // close, which raise the stop flag; page commands are refused while m_bIndexing is set.
    bool quit = false;
    int exitCode = 0;
    while (!done) {
        ::WaitMessage();
        MSG message;
        while (::PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                exitCode = static_cast<int>(message.wParam);
                m_bStopIndex = true;
                continue;
            }
            ::TranslateMessage(&message);
            ::DispatchMessage(&message);
        }
    }
    worker.join();
    if (quit) ::PostQuitMessage(exitCode);
    if (m_pProgress->m_hWnd) m_pProgress->DestroyWindow();
    m_pProgress.reset();
    m_bIndexing = false;

    if (m_bStopIndex) {
        // Stopped by a pulled medium or by closing: the view was emptied meanwhile.
        m_PageIndex.clear();
        m_nLastPage = 0;
        return FALSE;
    }
    // A read that failed part way ends the index where it stood; what was read is shown.
    m_PageIndex = std::move(index.pages);
    m_nLastPage = static_cast<int>(std::min<size_t>(m_PageIndex.size() - 1, INT32_MAX));
    m_bOpening = true;
    m_pTextView->GotoPage(0);
    m_bOpening = false;
    return TRUE;
}

LRESULT COzTextWnd::OnIndexProgress(WPARAM, LPARAM)
{
    if (m_pProgress && m_pProgress->m_hWnd) m_pProgress->SetRate(m_nIndexPercent);
    return 0;
}

BOOL COzTextWnd::ReadPage(int page, CString& out)
{
    if (page < 0 || static_cast<size_t>(page) >= m_PageIndex.size()) return FALSE;
    CFileSource source(m_strPath);
    if (!source.IsOpen()) return FALSE;
    const auto text = oz::text::ReadPageText(source, m_Encoding, m_PageIndex, static_cast<size_t>(page));
    if (!text) return FALSE;
    out = CString(text->c_str(), static_cast<int>(text->size()));
    return TRUE;
}
