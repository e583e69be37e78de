#include "program/windows/picture.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace tavirel::win32 {

using Microsoft::WRL::ComPtr;

namespace {

constexpr UINT kDecodedBytesPerPixel = 3;  // DecodedPicture's
constexpr UINT kBytesPerPixel = 4;         // what a scaler reads and bitmaps hold

// The bytes of `width` x `height` pixels of `bytesPerPixel` each, when they
// fit the 32-bit sizes WIC takes.
std::optional<UINT> PixelBytes(UINT width, UINT height, UINT bytesPerPixel = kBytesPerPixel) {
  const std::uint64_t total = std::uint64_t{width} * height * bytesPerPixel;
  if (total == 0 || total > UINT32_MAX) return std::nullopt;
  return static_cast<UINT>(total);
}

// Decoded pixels seen by WIC as 32-bit ones, each widened as it is read:
// the source a scaler reads, which so scales the same pixels as it did when
// the decoder gave 32-bit ones. The pixels must outlive it.
class PixelSource final : public IWICBitmapSource {
 public:
  explicit PixelSource(const DecodedPicture& picture) : picture_(picture) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IWICBitmapSource)) {
      *object = static_cast<IWICBitmapSource*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) override {
    if (!width || !height) return E_INVALIDARG;
    *width = picture_.width;
    *height = picture_.height;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) override {
    if (!format) return E_INVALIDARG;
    *format = GUID_WICPixelFormat32bppBGR;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResolution(double* dpiX, double* dpiY) override {
    if (!dpiX || !dpiY) return E_INVALIDARG;
    *dpiX = *dpiY = 96.0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override {
    return WINCODEC_ERR_PALETTEUNAVAILABLE;
  }
  // Copies the rows of `rect` (the whole picture when null), `stride` bytes apart.
  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT stride, UINT size,
                                       BYTE* buffer) override {
    const WICRect whole{0, 0, static_cast<INT>(picture_.width), static_cast<INT>(picture_.height)};
    const WICRect& r = rect ? *rect : whole;
    if (!buffer || r.X < 0 || r.Y < 0 || r.Width < 0 || r.Height < 0 ||
        static_cast<UINT>(r.X) + static_cast<UINT>(r.Width) > picture_.width ||
        static_cast<UINT>(r.Y) + static_cast<UINT>(r.Height) > picture_.height) {
      return E_INVALIDARG;
    }
    if (r.Width == 0 || r.Height == 0) return S_OK;
    const UINT rowBytes = static_cast<UINT>(r.Width) * kBytesPerPixel;
    if (stride < rowBytes ||
        std::uint64_t{stride} * static_cast<UINT>(r.Height - 1) + rowBytes > size) {
      return E_INVALIDARG;
    }
    const std::size_t sourceStride = std::size_t{picture_.width} * kDecodedBytesPerPixel;
    const BYTE* from = picture_.pixels.get() + static_cast<std::size_t>(r.Y) * sourceStride +
                       static_cast<std::size_t>(r.X) * kDecodedBytesPerPixel;
    for (INT row = 0; row < r.Height; ++row) {
      const BYTE* source = from + static_cast<std::size_t>(row) * sourceStride;
      BYTE* target = buffer + static_cast<std::size_t>(row) * stride;
      for (INT column = 0; column < r.Width; ++column) {
        std::memcpy(target, source, kDecodedBytesPerPixel);
        target[kDecodedBytesPerPixel] = 0xFF;  // unused; as the decoder's 32-bit pixels had it
        source += kDecodedBytesPerPixel;
        target += kBytesPerPixel;
      }
    }
    return S_OK;
  }

 private:
  ~PixelSource() = default;

  const DecodedPicture& picture_;
  ULONG references_ = 1;
};

}  // namespace

// One picture decoded and scaled on the background thread, with a WIC
// factory of that thread's own. Its result is plain memory and a GDI bitmap,
// which the thread that takes it may use. The job holds it too: should the
// codec go first (the program ends during its start), the job finishes with
// a record of its own.
struct PictureCodec::Preparation {
  HINSTANCE module;
  int id;
  UniqueKernelObject done;  // set when the job is through, whatever came of it
  PreparedPicture result;   // the job's until `done` is set

  void Run() {
    {
      PictureCodec codec;  // with a factory of this thread's own
      result.decoded = codec.Decode(module, id);
      if (result.decoded) result.scaled = codec.Scale(result.decoded, result.width, result.height);
    }
    ::SetEvent(done.get());
  }
};

PictureCodec::PictureCodec() = default;
PictureCodec::~PictureCodec() = default;

IWICImagingFactory* PictureCodec::Factory() {
  if (!factory_) {
    ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                       IID_PPV_ARGS(factory_.ReleaseAndGetAddressOf()));
  }
  return factory_.Get();
}

DecodedPicture PictureCodec::Decode(HINSTANCE module, int id) {
  IWICImagingFactory* factory = Factory();
  if (!factory) return {};
  // Resources stay mapped for the life of the module: no unlocking or freeing.
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /*RCDATA*/);
  if (!found) return {};
  HGLOBAL loaded = ::LoadResource(module, found);
  const DWORD size = ::SizeofResource(module, found);
  void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return {};

  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  DecodedPicture picture;
  if (FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(bytes), size)) ||
      FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) ||
      FAILED(frame->GetSize(&picture.width, &picture.height)) ||
      FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat24bppBGR,
                                   WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom))) {
    return {};
  }
  const std::optional<UINT> total =
      PixelBytes(picture.width, picture.height, kDecodedBytesPerPixel);
  if (!total) return {};
  picture.pixels.reset(new (std::nothrow) BYTE[*total]);
  if (!picture.pixels ||
      FAILED(converter->CopyPixels(nullptr, picture.width * kDecodedBytesPerPixel, *total,
                                   picture.pixels.get()))) {
    return {};
  }
  return picture;
}

UniqueBitmap PictureCodec::Scale(const DecodedPicture& picture, int width, int height) {
  IWICImagingFactory* factory = Factory();
  if (!factory || !picture || width <= 0 || height <= 0) return {};
  const std::optional<UINT> totalBytes =
      PixelBytes(static_cast<UINT>(width), static_cast<UINT>(height));
  if (!totalBytes) return {};
  ComPtr<IWICBitmapSource> source;
  source.Attach(new (std::nothrow) PixelSource(picture));
  ComPtr<IWICBitmapScaler> scaler;
  if (!source || FAILED(factory->CreateBitmapScaler(&scaler)) ||
      FAILED(scaler->Initialize(source.Get(), static_cast<UINT>(width), static_cast<UINT>(height),
                                WICBitmapInterpolationModeFant))) {
    return {};
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as WIC writes rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return {};
  if (FAILED(scaler->CopyPixels(nullptr, static_cast<UINT>(width) * kBytesPerPixel, *totalBytes,
                                static_cast<BYTE*>(bits)))) {
    return {};
  }
  ::GdiFlush();
  return bitmap;
}

void PictureCodec::PrepareFor(HINSTANCE module, const FormDesign& design, JobRunner& runner) {
  if (design.windowState != WindowState::Maximized) return;
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  for (const ControlDesign& control : design.controls) {
    if (control.kind == ControlKind::Image && control.picture != 0) {
      Prepare(runner, module, control.picture, width, height);
    }
  }
}

void PictureCodec::Prepare(JobRunner& runner, HINSTANCE module, int id, int width, int height) {
  if (preparing_.count(id) != 0 || width <= 0 || height <= 0) return;
  try {
    auto preparation = std::make_shared<Preparation>();
    preparation->module = module;
    preparation->id = id;
    preparation->done.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    preparation->result.width = width;
    preparation->result.height = height;
    if (!preparation->done) return;
    // Kept only when the job was taken: nothing waits for a job never queued,
    // and the window thread decodes the picture itself when it needs it.
    if (!runner.Run([preparation] { preparation->Run(); })) return;
    preparing_.emplace(id, std::move(preparation));
  } catch (const std::bad_alloc&) {
    // Not prepared ahead: the window thread decodes it when it needs it.
  }
}

std::optional<PreparedPicture> PictureCodec::TakePrepared(int id) {
  const auto found = preparing_.find(id);
  if (found == preparing_.end()) return std::nullopt;
  const std::shared_ptr<Preparation> preparation = std::move(found->second);
  preparing_.erase(found);
  ::WaitForSingleObject(preparation->done.get(), INFINITE);
  return std::move(preparation->result);
}

}  // namespace tavirel::win32
