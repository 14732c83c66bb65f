/*
 * Turns a folder's PNG files into colouring pages with thumbnails. LoadPages takes the sorted
 * paths from ListPageFiles and has LoadPage decode each one and pass it to MakePage. Each page is
 * built in a local bitmap and put in its place only when complete, so a bad file leaves the
 * place's old page and thumbnail alone.
 */
#include "assets/page_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "assets/pictures.h"
#include "platform/files.h"
#include "platform/png.h"
#include "platform/raster/raster.h"

namespace pk {

void MakePage(TBitmap& picture, TBitmap& page) {
  const raster::Surface source = picture.Surface();
  // Comes before the threshold, so that transparent parts count as white paper whatever colour
  // they hold.
  raster::OverWhite(source);
  // Holds the pixels that area only points to, so it must live until the threshold has read them.
  std::vector<std::uint32_t> fitted(std::size_t(kPageWidth) * kPageHeight);
  const raster::Surface area{fitted.data(), kPageWidth, kPageHeight, kPageWidth};
  raster::Fit(source, area);
  page.SetSize(0, 0);
  page.SetBits(kPageWidth, kPageHeight, raster::Threshold(area), clBlack, clWhite);
}

bool LoadPage(const std::string& file, TBitmap& page, std::string& error) {
  TBitmap picture;
  if (!ReadPngFile(file, picture, error)) return false;
  MakePage(picture, page);
  return true;
}

bool LoadPage(const unsigned char* data, std::size_t size, TBitmap& page, std::string& error) {
  TBitmap picture;
  if (!DecodeOutsidePng(data, size, picture, error)) return false;
  MakePage(picture, page);
  return true;
}

TPageFiles ListPageFiles(const std::string& folder, std::size_t places) {
  TPageFiles result;
  std::vector<std::string> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(PathOf(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = Utf8Of(it->path().filename());
    // Five bytes is the shortest name with something before ".png"; the test also keeps the
    // subtraction below from wrapping.
    if (name.size() < 5 || name[0] == '.') continue;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (ext != ".png") continue;
    // A separate code, so that trouble with one entry does not end the listing; such an entry
    // stays in, and LoadPage reports it if it cannot be read.
    std::error_code kind;
    if (std::filesystem::is_directory(it->path(), kind)) continue;
    found.push_back(name);
  }
  // An error midway drops the names already found, so files stays empty.
  if (ec) {
    result.error = ec.message();
    return result;
  }
  // Directory order is unspecified. In byte order "10.png" comes before "2.png".
  std::sort(found.begin(), found.end());
  for (const std::string& name : found) {
    if (result.files.size() < places) {
      result.files.push_back(folder + "/" + name);
    } else {
      result.leftOut.push_back(name);
    }
  }
  return result;
}

std::size_t LoadPages(const std::string& folder, TBitmap* const* pages, TBitmap* const* thumbs,
                      std::size_t places, std::FILE* err) {
  const TPageFiles list = ListPageFiles(folder, places);
  if (!list.error.empty()) {
    std::fprintf(err, "paint-kettle: cannot read the pages' folder '%s': %s\n", folder.c_str(),
                 list.error.c_str());
  } else if (list.files.empty()) {
    std::fprintf(err, "paint-kettle: no PNG files in the pages' folder '%s'\n", folder.c_str());
  }
  std::size_t loaded = 0;
  for (std::size_t i = 0; i < list.files.size(); ++i) {
    std::string error;
    TBitmap page;
    if (!LoadPage(list.files[i], page, error)) {
      std::fprintf(err, "paint-kettle: cannot use '%s' as a page: %s\n", list.files[i].c_str(),
                   error.c_str());
      // The place is skipped, not filled by the next file: if file 1 fails, file 2 still goes to
      // place 2.
      continue;
    }
    pages[i]->Take(page);
    // Drawn from the page in its place, so it must follow Take.
    MakeThumbnail(*thumbs[i], *pages[i]);
    ++loaded;
  }
  if (!list.leftOut.empty()) {
    const std::size_t more = list.leftOut.size();
    std::fprintf(err,
                 "paint-kettle: only the first %zu PNG files of '%s' are pages; %zu more left out, "
                 "from '%s'\n",
                 places, folder.c_str(), more, list.leftOut.front().c_str());
  }
  std::fflush(err);
  return loaded;
}

}  // namespace pk
