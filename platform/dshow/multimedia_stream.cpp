// The stream objects the framework holds: the filter graph with its control,
// seeking and audio faces, the multimedia stream, its primary video stream
// and the stream samples. All of them share the opened movie's player.
#include <unistd.h>

#include <memory>
#include <string>

#include "dshow/movie_check.h"
#include "dshow/movie_player.h"
#include "platform/dshow.h"
#include "platform/files.h"

// Ties the framework's graph and multimedia-stream interfaces to one MoviePlayer. A FilterGraph
// keeps a shared GraphState, and each query for control, seeking or audio builds a new face object
// over that same state, so every face sees the movie once it is opened. The expected order of
// calls on a MultiMediaStream is Initialize (which takes or makes the graph), then AddMediaStream
// (primary video is required, primary audio is optional), then OpenFile, which puts the player
// into the graph's state. Only after that can GetMediaStream hand out video streams, whose samples
// draw frames into DirectDraw surfaces through the player; until then the faces answer
// D_VFW_E_NOT_FOUND or E_FAIL.
const CLSID CLSID_D_FilterGraph = {0x6B0D1E01, 0x4C2A, 0x4E21, {0x9A, 0x10, 0x4D, 0x6F, 0x76, 0x69, 0x65, 0x01}};
const CLSID CLSID_D_AMMultiMediaStream = {0x6B0D1E02, 0x4C2A, 0x4E21, {0x9A, 0x10, 0x4D, 0x6F, 0x76, 0x69, 0x65, 0x02}};
const IID IID_D_IGraphBuilder = {0x6B0D1E03, 0x4C2A, 0x4E21, {0x9A, 0x10, 0x4D, 0x6F, 0x76, 0x69, 0x65, 0x03}};
const IID IID_D_IAMMultiMediaStream = {0x6B0D1E04, 0x4C2A, 0x4E21, {0x9A, 0x10, 0x4D, 0x6F, 0x76, 0x69, 0x65, 0x04}};
const IID IID_D_IMediaControl = {0x6B0D1E05, 0x4C2A, 0x4E21, {0x9A, 0x10, 0x4D, 0x6F, 0x76, 0x69, 0x65, 0x05}};
const IID IID_D_IMediaSeeking = {0x6B0D1E06, 0x4C2A, 0x4E21, {0x9A, 0x10, 0x4D, 0x6F, 0x76, 0x69, 0x65, 0x06}};
const IID IID_D_IBasicAudio = {0x6B0D1E07, 0x4C2A, 0x4E21, {0x9A, 0x10, 0x4D, 0x6F, 0x76, 0x69, 0x65, 0x07}};
const IID IID_D_IMediaStream = {0x6B0D1E08, 0x4C2A, 0x4E21, {0x9A, 0x10, 0x4D, 0x6F, 0x76, 0x69, 0x65, 0x08}};
const IID IID_D_IAMMediaStream = {0x6B0D1E09, 0x4C2A, 0x4E21, {0x9A, 0x10, 0x4D, 0x6F, 0x76, 0x69, 0x65, 0x09}};
const IID IID_D_IDirectDrawMediaStream = {0x6B0D1E0A, 0x4C2A, 0x4E21, {0x9A, 0x10, 0x4D, 0x6F, 0x76, 0x69, 0x65, 0x0A}};
const IID IID_D_IDirectDrawStreamSample = {0x6B0D1E0B, 0x4C2A, 0x4E21, {0x9A, 0x10, 0x4D, 0x6F, 0x76, 0x69, 0x65, 0x0B}};
const GUID MSPID_D_PrimaryVideo = {0x6B0D1E0C, 0x4C2A, 0x4E21, {0x9A, 0x10, 0x4D, 0x6F, 0x76, 0x69, 0x65, 0x0C}};
const GUID MSPID_D_PrimaryAudio = {0x6B0D1E0D, 0x4C2A, 0x4E21, {0x9A, 0x10, 0x4D, 0x6F, 0x76, 0x69, 0x65, 0x0D}};

namespace {

// What the graph's faces share: the movie, once a stream has opened one.
struct GraphState {
    // Null until OpenFile succeeds on a MultiMediaStream that shares this graph; OpenFile refuses
    // to run when a player is already set, so it is set at most once.
    std::shared_ptr<MoviePlayer> player;
};

// On a mismatch *object is left untouched, so the caller can fall back to the base QueryInterface;
// on a match the AddRef gives the caller the reference it is owed.
template <class Interface>
bool Answer(Interface* self, REFIID riid, const IID& own, void** object) {
    if (!IsEqualGUID(riid, own)) return false;
    *object = self;
    self->AddRef();
    return true;
}

class MediaControl final : public ComObject<D_IMediaControl> {
public:
    explicit MediaControl(std::shared_ptr<GraphState> state) : state_(std::move(state)) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object != nullptr && Answer<D_IMediaControl>(this, riid, IID_D_IMediaControl, object)) return S_OK;
        return ComObject::QueryInterface(riid, object);
    }
    HRESULT Run() override { return Set(MoviePlayer::State::Running); }
    HRESULT Pause() override { return Set(MoviePlayer::State::Paused); }
    HRESULT Stop() override { return Set(MoviePlayer::State::Stopped); }

private:
    // Before a movie is opened no state can be set, and the caller gets D_VFW_E_NOT_FOUND.
    HRESULT Set(MoviePlayer::State state) {
        if (!state_->player) return D_VFW_E_NOT_FOUND;
        state_->player->SetState(state);
        return S_OK;
    }
    std::shared_ptr<GraphState> state_;
};

class MediaSeeking final : public ComObject<D_IMediaSeeking> {
public:
    explicit MediaSeeking(std::shared_ptr<GraphState> state) : state_(std::move(state)) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object != nullptr && Answer<D_IMediaSeeking>(this, riid, IID_D_IMediaSeeking, object)) return S_OK;
        return ComObject::QueryInterface(riid, object);
    }
    // The duration also serves as the stop position, which no call here ever moves.
    HRESULT GetDuration(LONGLONG* duration) override { return Read(duration, state_->player ? state_->player->Duration() : 0); }
    HRESULT GetStopPosition(LONGLONG* stop) override { return Read(stop, state_->player ? state_->player->Duration() : 0); }
    HRESULT GetCurrentPosition(LONGLONG* current) override {
        return Read(current, state_->player ? state_->player->Time() : 0);
    }

private:
    // The pointer is checked before the player, so a null pointer yields E_POINTER even when no
    // movie is open; the 0 the callers pass without a player is never written out.
    HRESULT Read(LONGLONG* out, LONGLONG value) const {
        if (out == nullptr) return E_POINTER;
        if (!state_->player) return D_VFW_E_NOT_FOUND;
        *out = value;
        return S_OK;
    }
    std::shared_ptr<GraphState> state_;
};

class BasicAudio final : public ComObject<D_IBasicAudio> {
public:
    explicit BasicAudio(std::shared_ptr<GraphState> state) : state_(std::move(state)) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object != nullptr && Answer<D_IBasicAudio>(this, riid, IID_D_IBasicAudio, object)) return S_OK;
        return ComObject::QueryInterface(riid, object);
    }
    // The range is checked before the player, so an out-of-range value gives E_INVALIDARG even
    // without a movie.
    HRESULT put_Volume(LONG volume) override {
        if (volume < -10000 || volume > 0) return E_INVALIDARG;
        if (!state_->player) return D_VFW_E_NOT_FOUND;
        state_->player->SetVolume(volume);
        return S_OK;
    }
    HRESULT get_Volume(LONG* volume) override {
        if (volume == nullptr) return E_POINTER;
        if (!state_->player) return D_VFW_E_NOT_FOUND;
        *volume = state_->player->Volume();
        return S_OK;
    }

private:
    std::shared_ptr<GraphState> state_;
};

class FilterGraph final : public ComObject<D_IGraphBuilder> {
public:
    FilterGraph() : state_(std::make_shared<GraphState>()) {}
    // Each query for control, seeking or audio builds a new object, so two queries return
    // different pointers that share one GraphState and so one movie.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (Answer<D_IGraphBuilder>(this, riid, IID_D_IGraphBuilder, object)) return S_OK;
        if (IsEqualGUID(riid, IID_D_IMediaControl)) *object = static_cast<D_IMediaControl*>(new MediaControl(state_));
        else if (IsEqualGUID(riid, IID_D_IMediaSeeking)) *object = static_cast<D_IMediaSeeking*>(new MediaSeeking(state_));
        else if (IsEqualGUID(riid, IID_D_IBasicAudio)) *object = static_cast<D_IBasicAudio*>(new BasicAudio(state_));
        else return ComObject::QueryInterface(riid, object);
        return S_OK;
    }
    // MultiMediaStream uses this to store the opened player, and to read it back.
    const std::shared_ptr<GraphState>& State() const { return state_; }

private:
    std::shared_ptr<GraphState> state_;
};

class StreamSample final : public ComObject<D_IDirectDrawStreamSample> {
public:
    // A null rect means the whole surface; its size is read again on every GetSurface, so it
    // follows the surface's current size. The surface is held by a reference until the destructor
    // runs.
    StreamSample(std::shared_ptr<MoviePlayer> player, D_IDirectDrawSurface7* surface, const RECT* rect)
        : player_(std::move(player)), surface_(surface), wholeSurface_(rect == nullptr) {
        surface_->AddRef();
        if (rect != nullptr) rect_ = *rect;
    }
    ~StreamSample() override {
        // The player is told to drop the surface before this sample's reference to it goes.
        player_->Forget(surface_);
        surface_->Release();
    }
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object != nullptr && Answer<D_IDirectDrawStreamSample>(this, riid, IID_D_IDirectDrawStreamSample, object))
            return S_OK;
        return ComObject::QueryInterface(riid, object);
    }
    // Only the asynchronous flag is passed on; the event is handed to the player with the surface
    // and its rect.
    HRESULT Update(DWORD flags, HANDLE event, void*, std::uintptr_t) override {
        return player_->Update(surface_, wholeSurface_ ? nullptr : &rect_, (flags & D_SSUPDATE_ASYNC) != 0, event);
    }
    // The player is pumped first so that the answer reflects progress made since the last call;
    // both arguments are ignored, so this call never waits.
    HRESULT CompletionStatus(DWORD, DWORD) override {
        player_->Pump();
        return player_->Pending() ? D_MS_S_PENDING : S_OK;
    }
    // Either out pointer may be null; the caller receives its own reference to the surface.
    HRESULT GetSurface(D_IDirectDrawSurface7** surface, RECT* clip) override {
        if (surface != nullptr) {
            *surface = surface_;
            surface_->AddRef();
        }
        if (clip != nullptr) {
            D_DDSURFACEDESC2 desc{};
            desc.dwSize = sizeof desc;
            surface_->GetSurfaceDesc(&desc);
            *clip = wholeSurface_ ? RECT{0, 0, static_cast<LONG>(desc.dwWidth), static_cast<LONG>(desc.dwHeight)} : rect_;
        }
        return S_OK;
    }

private:
    std::shared_ptr<MoviePlayer> player_;
    D_IDirectDrawSurface7* surface_;
    RECT rect_{};
    bool wholeSurface_;
};

// The primary video stream: its DirectDraw face, with the plain media-stream
// face and the filter-side face answering for the same object.
class VideoStream final : public ComObject<D_IDirectDrawMediaStream>, public D_IAMMediaStream {
public:
    // The owner's reference keeps the MultiMediaStream alive for as long as any stream handed out
    // from it lives.
    VideoStream(D_IMultiMediaStream* owner, std::shared_ptr<MoviePlayer> player)
        : owner_(owner), player_(std::move(player)) {
        owner_->AddRef();
    }
    ~VideoStream() override { owner_->Release(); }

    // Both bases declare reference counting; these overrides route the D_IAMMediaStream calls to
    // the single count that ComObject keeps.
    ULONG AddRef() override { return ComObject::AddRef(); }
    ULONG Release() override { return ComObject::Release(); }
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualGUID(riid, IID_D_IAMMediaStream)) {
            *object = static_cast<D_IAMMediaStream*>(this);
            AddRef();
            return S_OK;
        }
        // The plain media-stream interface is answered with the same pointer as the DirectDraw
        // one.
        if (IsEqualGUID(riid, IID_D_IDirectDrawMediaStream) || IsEqualGUID(riid, IID_D_IMediaStream)) {
            *object = static_cast<D_IDirectDrawMediaStream*>(this);
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(riid, object);
    }
    HRESULT GetMultiMediaStream(D_IMultiMediaStream** stream) override {
        if (stream == nullptr) return E_POINTER;
        *stream = owner_;
        owner_->AddRef();
        return S_OK;
    }
    HRESULT GetFormat(D_DDSURFACEDESC2* current) override {
        if (current == nullptr) return E_POINTER;
        *current = D_DDSURFACEDESC2{};
        current->dwSize = sizeof *current;
        // Only width and height are filled in, and the flags say so; the pixel format stays
        // zeroed.
        current->dwFlags = D_DDSD_WIDTH | D_DDSD_HEIGHT;
        current->dwWidth = static_cast<DWORD>(player_->Width());
        current->dwHeight = static_cast<DWORD>(player_->Height());
        return S_OK;
    }
    HRESULT CreateSample(D_IDirectDrawSurface7* surface, const RECT* rect, DWORD,
                         D_IDirectDrawStreamSample** sample) override {
        // The out pointer is nulled first, so every failure after this leaves it null; the flags
        // are ignored.
        if (sample == nullptr) return E_POINTER;
        *sample = nullptr;
        // The stand-in renders only into a surface it is given.
        if (surface == nullptr) return E_INVALIDARG;
        *sample = new StreamSample(player_, surface, rect);
        return S_OK;
    }

private:
    D_IMultiMediaStream* owner_;
    std::shared_ptr<MoviePlayer> player_;
};

class MultiMediaStream final : public ComObject<D_IAMMultiMediaStream> {
public:
    ~MultiMediaStream() override {
        if (graph_ != nullptr) graph_->Release();
        if (directDraw_ != nullptr) directDraw_->Release();
    }
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object != nullptr && Answer<D_IAMMultiMediaStream>(this, riid, IID_D_IAMMultiMediaStream, object))
            return S_OK;
        return ComObject::QueryInterface(riid, object);
    }

    // Works only once and only for reading. A graph passed in gains a reference and is shared, so
    // faces queried from it see the movie this stream opens; otherwise a new graph is made. Either
    // way the destructor releases it.
    HRESULT Initialize(D_STREAM_TYPE type, DWORD, D_IGraphBuilder* graph) override {
        if (graph_ != nullptr) return E_FAIL;
        if (type != D_STREAMTYPE_READ) return E_INVALIDARG;
        // A movie is on its way: the checker that will judge it starts now.
        PlatformPrepareMovieChecker();
        if (graph != nullptr) {
            graph->AddRef();
            graph_ = static_cast<FilterGraph*>(graph);
        } else {
            graph_ = new FilterGraph;
        }
        return S_OK;
    }
    HRESULT GetFilterGraph(D_IGraphBuilder** graph) override {
        if (graph == nullptr) return E_POINTER;
        *graph = graph_;
        if (graph_ != nullptr) graph_->AddRef();
        return S_OK;
    }
    HRESULT AddMediaStream(D_IUnknown* streamObject, const GUID* purposeId, DWORD flags, D_IMediaStream** stream) override {
        // Streams can be added only between Initialize and OpenFile. *stream is nulled and never
        // filled in, for audio and video alike.
        if (graph_ == nullptr || Player()) return E_FAIL;
        if (stream != nullptr) *stream = nullptr;
        if (purposeId != nullptr && IsEqualGUID(*purposeId, MSPID_D_PrimaryAudio)) {
            // Audio is accepted only with the default renderer, and nothing is built now; it
            // merely asks OpenFile for sound.
            if ((flags & D_AMMSF_ADDDEFAULTRENDERER) == 0) return E_INVALIDARG;
            wantSound_ = true;
            return S_OK;
        }
        if (purposeId == nullptr || !IsEqualGUID(*purposeId, MSPID_D_PrimaryVideo)) return E_INVALIDARG;
        void* directDraw = nullptr;
        // The stream object is optional, but when one is given it must offer IDirectDraw7. A
        // repeated call releases the earlier interface and keeps the new one.
        if (streamObject != nullptr && FAILED(streamObject->QueryInterface(IID_D_IDirectDraw7, &directDraw)))
            return E_NOINTERFACE;
        if (directDraw_ != nullptr) directDraw_->Release();
        directDraw_ = static_cast<D_IDirectDraw7*>(directDraw);
        wantVideo_ = true;
        return S_OK;
    }
    HRESULT OpenFile(LPCSTR fileName, DWORD flags) override {
        if (graph_ == nullptr || fileName == nullptr || Player()) return E_FAIL;
        // Without a primary video stream nothing is opened.
        if (!wantVideo_) return D_VFW_E_UNSUPPORTED_STREAM;
        const std::string path = PlatformTranslatePath(fileName);
        // A name that is no plain file on the disk (one inside an archive,
        // say) is not found; a file found but refused for what it holds is
        // unsupported.
        const int file = OpenPlainFileForReading(path.c_str());
        // The file is opened only to tell a missing file apart from a refused one, then closed
        // again at once; MoviePlayer::Open reads it by path.
        if (file < 0) return D_VFW_E_NOT_FOUND;
        ::close(file);
        std::shared_ptr<MoviePlayer> player = MoviePlayer::Open(path, wantSound_);
        if (!player) return D_VFW_E_UNSUPPORTED_STREAM;
        graph_->State()->player = player;
        // Without D_AMMSF_RUN the movie stays in whatever state the player starts in.
        if (flags & D_AMMSF_RUN) player->SetState(MoviePlayer::State::Running);
        return S_OK;
    }

    HRESULT GetMediaStream(const GUID& purposeId, D_IMediaStream** stream) override {
        if (stream == nullptr) return E_POINTER;
        *stream = nullptr;
        // Each call builds a new VideoStream; only the primary video stream exists.
        if (!Player() || !IsEqualGUID(purposeId, MSPID_D_PrimaryVideo)) return D_MS_E_NOSTREAM;
        *stream = static_cast<D_IDirectDrawMediaStream*>(new VideoStream(this, Player()));
        return S_OK;
    }
    HRESULT GetState(D_STREAM_STATE* state) override {
        if (state == nullptr) return E_POINTER;
        *state = Player() && Player()->CurrentState() == MoviePlayer::State::Running ? D_STREAMSTATE_RUN
                                                                                    : D_STREAMSTATE_STOP;
        return S_OK;
    }
    HRESULT SetState(D_STREAM_STATE state) override {
        if (!Player()) return E_FAIL;
        // Any state other than RUN stops the movie.
        Player()->SetState(state == D_STREAMSTATE_RUN ? MoviePlayer::State::Running : MoviePlayer::State::Stopped);
        return S_OK;
    }
    HRESULT GetTime(STREAM_TIME* time) override {
        if (time == nullptr) return E_POINTER;
        if (!Player()) return E_FAIL;
        // The player is pumped first so that the time reflects playback up to this call.
        Player()->Pump();
        *time = Player()->Time();
        return S_OK;
    }
    HRESULT GetDuration(STREAM_TIME* duration) override {
        if (duration == nullptr) return E_POINTER;
        if (!Player()) return E_FAIL;
        *duration = Player()->Duration();
        return S_OK;
    }
    HRESULT Seek(STREAM_TIME time) override { return Player() ? Player()->Seek(time) : E_FAIL; }

private:
    // The static empty pointer lets a reference be returned even when there is no graph.
    const std::shared_ptr<MoviePlayer>& Player() const {
        static const std::shared_ptr<MoviePlayer> none;
        return graph_ != nullptr ? graph_->State()->player : none;
    }

    FilterGraph* graph_ = nullptr;
    D_IDirectDraw7* directDraw_ = nullptr;
    bool wantVideo_ = false;
    bool wantSound_ = false;
};

template <class Object, class Interface>
HRESULT Make(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    // The reference the object is born with is dropped once QueryInterface has taken its own, so a
    // failed query frees the object.
    Object* made = new Object;
    HRESULT hr = made->QueryInterface(riid, object);
    static_cast<Interface*>(made)->Release();
    return hr;
}

}  // namespace

// Only the graph and the multimedia stream can be created directly; the other faces come from
// queries on these.
void RegisterDirectShowStandIn() {
    RegisterComClass(CLSID_D_FilterGraph, Make<FilterGraph, D_IGraphBuilder>);
    RegisterComClass(CLSID_D_AMMultiMediaStream, Make<MultiMediaStream, D_IAMMultiMediaStream>);
}
