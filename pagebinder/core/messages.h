// Every text pagebinder.exe prints on its console. The Chinese ones are GBK
// bytes whatever the machine's code page; each reads as its comment says.
#pragma once

namespace message {

// "\n打开 PDF 的临时文件错误!"
constexpr char open_job_failed[] = "\n\xB4\xF2\xBF\xAA PDF \xB5\xC4\xC1\xD9\xCA\xB1\xCE\xC4\xBC\xFE\xB4\xED\xCE\xF3!";
// "\n读头信息错误!"
constexpr char header_short[] = "\n\xB6\xC1\xCD\xB7\xD0\xC5\xCF\xA2\xB4\xED\xCE\xF3!";
// "\n读表体信息错误!"
constexpr char record_short[] = "\n\xB6\xC1\xB1\xED\xCC\xE5\xD0\xC5\xCF\xA2\xB4\xED\xCE\xF3!";

constexpr char document_not_created[] = "error: cannot create PdfDoc object\n";
// A libharu error, and the library's own failures reported as libharu would.
constexpr char library_error_format[] = "ERROR: error_no=%04X, detail_no=%u\n";

// Detail numbers of the failures pagebinder itself reports with libharu's
// HPDF_FILE_IO_ERROR (1016); docs/deploying.md lists them for the user.
namespace io_detail {
constexpr unsigned lost_when_closed = 0;    // the PDF's last bytes did not reach the disk
constexpr unsigned write_refused = 1;       // a write of the PDF failed
constexpr unsigned does_not_read_back = 2;  // the PDF on disk is not what was written
constexpr unsigned job_too_large = 3;       // the PDF would pass 9,999,999,999 bytes
constexpr unsigned image_too_large = 4;     // an image of 2 GB or more
constexpr unsigned unexpected = 5;          // an unexpected internal failure
}  // namespace io_detail

}  // namespace message
