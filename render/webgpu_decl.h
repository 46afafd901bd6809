// Declarations of the part of the WebGPU C interface the renderer uses,
// matched to the ABI of the Dawn build it loads (libwebgpu_wrapper.so of
// bun-webgpu 0.1.7). The library is opened at run time (webgpu_load); the
// entry points are function pointers in namespace webgpu.
//
// Every enum value and struct layout below is exercised by the GPU tests
// (render/*_gputest.cpp), which render known pictures and read them back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/texture_table.h"  // WGPUTexture, WGPUTextureView, WGPUBindGroup

// Each handle points to its own incomplete struct, so passing a WGPUBuffer where a WGPUSampler is
// expected does not compile, and a handle cannot be dereferenced or deleted here. Lifetimes go
// through the library's reference counts: a handle obtained from a create call is given back with
// the matching Release function in the list below.
typedef struct WGPUInstanceImpl* WGPUInstance;
typedef struct WGPUAdapterImpl* WGPUAdapter;
typedef struct WGPUDeviceImpl* WGPUDevice;
typedef struct WGPUQueueImpl* WGPUQueue;
typedef struct WGPUSurfaceImpl* WGPUSurface;
typedef struct WGPUBufferImpl* WGPUBuffer;
typedef struct WGPUSamplerImpl* WGPUSampler;
typedef struct WGPUShaderModuleImpl* WGPUShaderModule;
typedef struct WGPUBindGroupLayoutImpl* WGPUBindGroupLayout;
typedef struct WGPUPipelineLayoutImpl* WGPUPipelineLayout;
typedef struct WGPURenderPipelineImpl* WGPURenderPipeline;
typedef struct WGPUCommandEncoderImpl* WGPUCommandEncoder;
typedef struct WGPUCommandBufferImpl* WGPUCommandBuffer;
typedef struct WGPURenderPassEncoderImpl* WGPURenderPassEncoder;

// Four bytes wide, unlike C++ bool. A one-byte member in its place would leave the other three
// bytes undefined and could move the members that follow.
typedef uint32_t WGPUBool;
// Flag sets are 64 bits wide while enums are 32. A flag member is therefore aligned to 8 bytes,
// which puts padding after an odd run of 32-bit members, as in WGPUBindGroupLayoutEntry.
typedef uint64_t WGPUFlags;

// Enums (the values of this library).
typedef uint32_t WGPUSType;
// These tags go into WGPUChainedStruct::sType and tell the library which struct a chain link
// really is. Each of the four belongs to a struct below that starts with a WGPUChainedStruct; a
// tag paired with the wrong struct makes the library read its members with another layout.
constexpr WGPUSType WGPUSType_ShaderSourceWGSL = 2;
constexpr WGPUSType WGPUSType_SurfaceSourceWindowsHWND = 5;
constexpr WGPUSType WGPUSType_SurfaceSourceXlibWindow = 6;
constexpr WGPUSType WGPUSType_SurfaceSourceWaylandSurface = 7;

// Success is 1, not 0, here and in the other status types, so results have to be compared with the
// named constant: a zero-filled status is not success, and a nonzero one may be an error. The enum
// types are aliases of uint32_t, so mixing constants of two enums passes type checking unnoticed.
typedef uint32_t WGPUStatus;
constexpr WGPUStatus WGPUStatus_Success = 1;

typedef uint32_t WGPUCallbackMode;
// The callback runs only inside a wgpuInstanceWaitAny call that is given its future, so it runs on
// the waiting thread.
constexpr WGPUCallbackMode WGPUCallbackMode_WaitAnyOnly = 1;
// The callback may run at any moment and on any thread, even inside the call that registers it.
// What it touches through userdata must be ready before that call and guarded against other
// threads.
constexpr WGPUCallbackMode WGPUCallbackMode_AllowSpontaneous = 3;

typedef uint32_t WGPUWaitStatus;
constexpr WGPUWaitStatus WGPUWaitStatus_Success = 1;
// A timeout is not an error: the operation is still under way and its future can be waited on
// again.
constexpr WGPUWaitStatus WGPUWaitStatus_TimedOut = 2;

typedef uint32_t WGPURequestAdapterStatus;
constexpr WGPURequestAdapterStatus WGPURequestAdapterStatus_Success = 1;
typedef uint32_t WGPURequestDeviceStatus;
constexpr WGPURequestDeviceStatus WGPURequestDeviceStatus_Success = 1;
typedef uint32_t WGPUMapAsyncStatus;
constexpr WGPUMapAsyncStatus WGPUMapAsyncStatus_Success = 1;
typedef uint32_t WGPUQueueWorkDoneStatus;

typedef uint32_t WGPUDeviceLostReason;
// Reported when the device goes away through wgpuDeviceDestroy, which lets a lost-device callback
// tell a deliberate shutdown from a real loss.
constexpr WGPUDeviceLostReason WGPUDeviceLostReason_Destroyed = 2;
typedef uint32_t WGPUErrorType;
constexpr WGPUErrorType WGPUErrorType_Validation = 2;

typedef uint32_t WGPUBackendType;
// Zero leaves the choice of backend to the library, so a zero-filled WGPURequestAdapterOptions
// asks for no particular one.
constexpr WGPUBackendType WGPUBackendType_Undefined = 0;
constexpr WGPUBackendType WGPUBackendType_Null = 1;
constexpr WGPUBackendType WGPUBackendType_D3D11 = 3;
constexpr WGPUBackendType WGPUBackendType_D3D12 = 4;
constexpr WGPUBackendType WGPUBackendType_Metal = 5;
constexpr WGPUBackendType WGPUBackendType_Vulkan = 6;
constexpr WGPUBackendType WGPUBackendType_OpenGL = 7;
constexpr WGPUBackendType WGPUBackendType_OpenGLES = 8;

typedef uint32_t WGPUFeatureLevel;
// The compatibility level is the restricted feature set meant for older graphics interfaces such
// as OpenGL ES; shaders and textures have to stay within its tighter rules.
constexpr WGPUFeatureLevel WGPUFeatureLevel_Compatibility = 1;
typedef uint32_t WGPUPowerPreference;
constexpr WGPUPowerPreference WGPUPowerPreference_HighPerformance = 2;

typedef uint32_t WGPUTextureFormat;
constexpr WGPUTextureFormat WGPUTextureFormat_Undefined = 0;
// The size of a texel follows from the format and feeds bytesPerRow: 4 bytes for the 8-bit
// four-channel formats and Depth32Float, 8 for RGBA16Float. A 64-texel row thus takes 256 or 512
// bytes.
constexpr WGPUTextureFormat WGPUTextureFormat_RGBA8Unorm = 18;
// Stores the same bytes as RGBA8Unorm, but sampling decodes sRGB to linear and rendering encodes
// it again, so swapping the two changes brightness without any error.
constexpr WGPUTextureFormat WGPUTextureFormat_RGBA8UnormSrgb = 19;
constexpr WGPUTextureFormat WGPUTextureFormat_BGRA8Unorm = 23;
constexpr WGPUTextureFormat WGPUTextureFormat_RGBA16Float = 34;
constexpr WGPUTextureFormat WGPUTextureFormat_Depth32Float = 42;

typedef uint32_t WGPUPresentMode;
// Fifo waits for the vertical blank and is the mode a surface has to support, which makes it the
// fallback. Immediate may tear, and Mailbox replaces a waiting frame by a newer one; both need to
// be found in WGPUSurfaceCapabilities::presentModes first.
constexpr WGPUPresentMode WGPUPresentMode_Fifo = 1;
constexpr WGPUPresentMode WGPUPresentMode_Immediate = 3;
constexpr WGPUPresentMode WGPUPresentMode_Mailbox = 4;
typedef uint32_t WGPUCompositeAlphaMode;
constexpr WGPUCompositeAlphaMode WGPUCompositeAlphaMode_Auto = 0;

typedef uint32_t WGPUSurfaceGetCurrentTextureStatus;
// Both success values come with a usable texture, so a check for the optimal one alone would drop
// good frames. Outdated calls for configuring the surface again, Lost for creating it again.
constexpr WGPUSurfaceGetCurrentTextureStatus WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal = 1;
constexpr WGPUSurfaceGetCurrentTextureStatus WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal = 2;
constexpr WGPUSurfaceGetCurrentTextureStatus WGPUSurfaceGetCurrentTextureStatus_Timeout = 3;
constexpr WGPUSurfaceGetCurrentTextureStatus WGPUSurfaceGetCurrentTextureStatus_Outdated = 4;
constexpr WGPUSurfaceGetCurrentTextureStatus WGPUSurfaceGetCurrentTextureStatus_Lost = 5;

typedef uint32_t WGPUTextureDimension;
constexpr WGPUTextureDimension WGPUTextureDimension_2D = 2;
typedef uint32_t WGPUTextureViewDimension;
constexpr WGPUTextureViewDimension WGPUTextureViewDimension_2D = 2;
typedef uint32_t WGPUTextureAspect;
constexpr WGPUTextureAspect WGPUTextureAspect_All = 1;
typedef uint32_t WGPUTextureSampleType;
// The values of the binding types start at 2 for a reason: in the binding layouts 0 means that
// this kind of binding is not used, and 1 means undefined and takes the default. A zero-filled
// layout member therefore switches itself off.
constexpr WGPUTextureSampleType WGPUTextureSampleType_Float = 2;
typedef uint32_t WGPUSamplerBindingType;
constexpr WGPUSamplerBindingType WGPUSamplerBindingType_Filtering = 2;
typedef uint32_t WGPUBufferBindingType;
constexpr WGPUBufferBindingType WGPUBufferBindingType_Uniform = 2;
typedef uint32_t WGPUStorageTextureAccess;

typedef uint32_t WGPUFilterMode;
constexpr WGPUFilterMode WGPUFilterMode_Nearest = 1;
constexpr WGPUFilterMode WGPUFilterMode_Linear = 2;
typedef uint32_t WGPUMipmapFilterMode;
constexpr WGPUMipmapFilterMode WGPUMipmapFilterMode_Nearest = 1;
typedef uint32_t WGPUAddressMode;
constexpr WGPUAddressMode WGPUAddressMode_ClampToEdge = 1;
constexpr WGPUAddressMode WGPUAddressMode_Repeat = 2;
constexpr WGPUAddressMode WGPUAddressMode_MirrorRepeat = 3;

typedef uint32_t WGPUCompareFunction;
// In a sampler, Undefined makes an ordinary sampler; any other value makes a comparison sampler,
// which needs a different binding type and shader type.
constexpr WGPUCompareFunction WGPUCompareFunction_Undefined = 0;
constexpr WGPUCompareFunction WGPUCompareFunction_Never = 1;  // Less 2 ... Always 8
constexpr WGPUCompareFunction WGPUCompareFunction_Always = 8;

typedef uint32_t WGPUVertexStepMode;
constexpr WGPUVertexStepMode WGPUVertexStepMode_Vertex = 1;
typedef uint32_t WGPUVertexFormat;
// The 32-bit float formats are consecutive by component count: one is 0x1C, two 0x1D and four
// 0x1F, with the three-component value between them not declared. They take 4, 8 and 16 bytes in
// the vertex.
constexpr WGPUVertexFormat WGPUVertexFormat_Float32 = 0x1C;
constexpr WGPUVertexFormat WGPUVertexFormat_Float32x2 = 0x1D;
constexpr WGPUVertexFormat WGPUVertexFormat_Float32x4 = 0x1F;

typedef uint32_t WGPUPrimitiveTopology;
constexpr WGPUPrimitiveTopology WGPUPrimitiveTopology_PointList = 1;
constexpr WGPUPrimitiveTopology WGPUPrimitiveTopology_LineList = 2;
constexpr WGPUPrimitiveTopology WGPUPrimitiveTopology_TriangleList = 4;
typedef uint32_t WGPUIndexFormat;
// The value for list topologies such as the three above; a strip index format is for strips only.
constexpr WGPUIndexFormat WGPUIndexFormat_Undefined = 0;
typedef uint32_t WGPUFrontFace;
constexpr WGPUFrontFace WGPUFrontFace_CCW = 1;
typedef uint32_t WGPUCullMode;
constexpr WGPUCullMode WGPUCullMode_None = 1;
typedef uint32_t WGPUStencilOperation;
typedef uint32_t WGPUOptionalBool;
// A zero-filled member of this type is an explicit False, not "unset", so a depth state that
// should write depth has to say True.
constexpr WGPUOptionalBool WGPUOptionalBool_False = 0;
constexpr WGPUOptionalBool WGPUOptionalBool_True = 1;

typedef uint32_t WGPUBlendOperation;
constexpr WGPUBlendOperation WGPUBlendOperation_Add = 1;
typedef uint32_t WGPUBlendFactor;
// Zero is 1 and One is 2, because 0 stands for undefined. The blended value is src * srcFactor +
// dst * dstFactor with the Add operation. With SrcAlpha and OneMinusSrcAlpha, a source of 1.0 at
// alpha 0.25 over 0.5 gives 0.25 + 0.375 = 0.625.
constexpr WGPUBlendFactor WGPUBlendFactor_Zero = 1;
constexpr WGPUBlendFactor WGPUBlendFactor_One = 2;
constexpr WGPUBlendFactor WGPUBlendFactor_Src = 3;
constexpr WGPUBlendFactor WGPUBlendFactor_OneMinusSrc = 4;
constexpr WGPUBlendFactor WGPUBlendFactor_SrcAlpha = 5;
constexpr WGPUBlendFactor WGPUBlendFactor_OneMinusSrcAlpha = 6;
constexpr WGPUBlendFactor WGPUBlendFactor_Dst = 7;
constexpr WGPUBlendFactor WGPUBlendFactor_OneMinusDst = 8;
constexpr WGPUBlendFactor WGPUBlendFactor_DstAlpha = 9;
constexpr WGPUBlendFactor WGPUBlendFactor_OneMinusDstAlpha = 10;
// For colour the factor is min(source alpha, 1 - destination alpha); for the alpha channel it is
// 1.
constexpr WGPUBlendFactor WGPUBlendFactor_SrcAlphaSaturated = 11;

typedef uint32_t WGPULoadOp;
// Load keeps the attachment's earlier contents and Clear replaces them with the clear value. Clear
// is the cheaper choice on tiled GPUs, since nothing has to be read back into tile memory.
constexpr WGPULoadOp WGPULoadOp_Load = 1;
constexpr WGPULoadOp WGPULoadOp_Clear = 2;
typedef uint32_t WGPUStoreOp;
// Needed where an attachment lacks the aspect, such as the stencil operations beside a
// Depth32Float view. The matching load operation is then 0 as well.
constexpr WGPUStoreOp WGPUStoreOp_Undefined = 0;
constexpr WGPUStoreOp WGPUStoreOp_Store = 1;
constexpr WGPUStoreOp WGPUStoreOp_Discard = 2;

typedef WGPUFlags WGPUTextureUsage;
// Usages are bits to be ORed, and an operation whose bit was not given at creation fails
// validation. A texture that is uploaded and then sampled needs CopyDst | TextureBinding = 2 | 4 =
// 6; one that is drawn to and read back needs RenderAttachment | CopySrc = 16 | 1 = 17.
constexpr WGPUTextureUsage WGPUTextureUsage_CopySrc = 1;
constexpr WGPUTextureUsage WGPUTextureUsage_CopyDst = 2;
constexpr WGPUTextureUsage WGPUTextureUsage_TextureBinding = 4;
constexpr WGPUTextureUsage WGPUTextureUsage_RenderAttachment = 16;
typedef WGPUFlags WGPUBufferUsage;
// WebGPU lets MapRead be combined with CopyDst only, so a readback buffer has usage 1 | 8 = 9.
// Vertex or uniform data filled by wgpuQueueWriteBuffer also needs CopyDst, for example 0x40 | 8 =
// 0x48.
constexpr WGPUBufferUsage WGPUBufferUsage_MapRead = 1;
constexpr WGPUBufferUsage WGPUBufferUsage_CopySrc = 4;
constexpr WGPUBufferUsage WGPUBufferUsage_CopyDst = 8;
constexpr WGPUBufferUsage WGPUBufferUsage_Vertex = 0x20;
constexpr WGPUBufferUsage WGPUBufferUsage_Uniform = 0x40;
typedef WGPUFlags WGPUShaderStage;
constexpr WGPUShaderStage WGPUShaderStage_Vertex = 1;
constexpr WGPUShaderStage WGPUShaderStage_Fragment = 2;
typedef WGPUFlags WGPUColorWriteMask;
// Zero is a valid mask that writes no channel, so a zero-filled WGPUColorTargetState draws nothing
// and raises no error. All is the four channel bits 1 + 2 + 4 + 8.
constexpr WGPUColorWriteMask WGPUColorWriteMask_None = 0;
constexpr WGPUColorWriteMask WGPUColorWriteMask_All = 0xF;
typedef WGPUFlags WGPUMapMode;
constexpr WGPUMapMode WGPUMapMode_Read = 1;

// The depthSlice of a colour attachment whose view is not 3D has to be this value. Leaving it at 0
// names slice 0 of a 3D texture and fails validation.
constexpr uint32_t WGPU_DEPTH_SLICE_UNDEFINED = 0xFFFFFFFFu;
// As the length of a WGPUStringView it means "read up to the terminating zero". With a null data
// pointer it means that no string is given, which differs from an empty string of length 0.
constexpr size_t WGPU_STRLEN = SIZE_MAX;

// Structures.
struct WGPUStringView {
  // Borrowed, not owned. Text that the library passes to a callback is valid only during that
  // callback, so it has to be copied to be kept.
  const char* data;
  // Counted in bytes. Text from the library need not end in a zero, so it should be printed or
  // copied by this length and not as a C string.
  size_t length;
};
// The common header of extension structs. They hold it as their first member, so the address of
// the whole struct is also the address of its header and can go into a nextInChain. On a 64-bit
// build it takes 16 bytes: the pointer, the tag and 4 bytes of padding. A null next ends the
// chain.
struct WGPUChainedStruct {
  WGPUChainedStruct* next;
  WGPUSType sType;
};
// Names one asynchronous operation. It is a plain number with no reference count, so there is
// nothing to release.
struct WGPUFuture {
  uint64_t id;
};
struct WGPUFutureWaitInfo {
  WGPUFuture future;
  // Written by wgpuInstanceWaitAny. When several futures are waited on together, this tells which
  // of them finished, since the call can return as soon as one has.
  WGPUBool completed;
};

// The instance descriptor of this library: the timed-wait capability
// embedded in it.
struct WGPUInstanceCapabilities {
  WGPUChainedStruct* nextInChain;
  // Must be set when the instance is created if wgpuInstanceWaitAny is to be called with a nonzero
  // timeout; without it only polling with a timeout of 0 is accepted.
  WGPUBool timedWaitAnyEnable;
  // The largest number of futures that one timed wait has to handle.
  size_t timedWaitAnyMaxCount;
};
struct WGPUInstanceDescriptor {
  const WGPUChainedStruct* nextInChain;
  // Held by value, not by pointer: it starts at offset 8 and brings its own nextInChain, so the
  // descriptor has two separate chains and 32 bytes in all.
  WGPUInstanceCapabilities features;
};

// Names no window itself. The platform's window goes in through nextInChain, as one of the three
// source structs below with its tag set; without one the library has nothing to draw to.
struct WGPUSurfaceDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
};
struct WGPUSurfaceSourceXlibWindow {
  WGPUChainedStruct chain;
  void* display;
  // The X11 window is an identifier, not a pointer, hence an integer here and a pointer in the
  // other two sources.
  uint64_t window;
};
struct WGPUSurfaceSourceWaylandSurface {
  WGPUChainedStruct chain;
  void* display;
  // The wl_surface, which belongs to the wl_display above. Both are borrowed and have to outlive
  // the WGPUSurface made from them.
  void* surface;
};
struct WGPUSurfaceSourceWindowsHWND {
  WGPUChainedStruct chain;
  void* hinstance;
  void* hwnd;
};

struct WGPURequestAdapterOptions {
  const WGPUChainedStruct* nextInChain;
  WGPUFeatureLevel featureLevel;
  WGPUPowerPreference powerPreference;
  WGPUBool forceFallbackAdapter;
  WGPUBackendType backendType;
  // Limits the choice to adapters that can present to this surface, so the surface is created
  // before the adapter is requested. Null is for rendering without a window.
  WGPUSurface compatibleSurface;
};
// On success the receiver owns the adapter and has to release it; on any other status the handle
// is null and message says why.
typedef void (*WGPURequestAdapterCallback)(WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView message,
                                           void* userdata1, void* userdata2);
// Passed by value to the entry point, so the struct itself may be a temporary. What userdata1 and
// userdata2 point to is not copied and has to live until the callback has run. The other callback
// structs with a mode have the same 40-byte layout on a 64-bit build.
struct WGPURequestAdapterCallbackInfo {
  const WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPURequestAdapterCallback callback;
  void* userdata1;
  void* userdata2;
};

struct WGPUAdapterInfo {
  WGPUChainedStruct* nextInChain;
  // The strings are allocated by wgpuAdapterGetInfo and stay valid until
  // wgpuAdapterInfoFreeMembers is called on this struct; copy them before that.
  WGPUStringView vendor;
  WGPUStringView architecture;
  WGPUStringView device;
  WGPUStringView description;
  WGPUBackendType backendType;
  uint32_t adapterType;
  uint32_t vendorID;
  uint32_t deviceID;
  uint32_t subgroupMinSize;
  uint32_t subgroupMaxSize;
  // Starts at offset 96 and brings the struct to 160 bytes. A library whose struct is longer
  // writes its extra members here instead of over the caller's neighbouring memory.
  uint8_t reserved[64];  // room for members of later revisions
};

// The limits are handled as raw words: every u32 limit is "undefined" as
// 0xFFFFFFFF and every u64 one as all ones, so a buffer filled with 0xFF
// bytes means "all undefined" whatever the exact member list.
struct WGPULimits {
  // Filling the struct with 0xFF also sets this pointer to all ones. It has to be put back to null
  // before the call, or the library follows it as a chain.
  WGPUChainedStruct* nextInChain;
  uint32_t maxTextureDimension1D;
  uint32_t maxTextureDimension2D;
  // Holds the remaining limits as raw bytes. It starts at offset 16, a multiple of 8, so 64-bit
  // limits inside it keep their alignment, and 512 bytes leave room beyond the members in use.
  // Reading one of them takes its exact offset in this library.
  uint8_t rest[512];
};
// 8 bytes of pointer and 4 of the first limit give 12. The check also pins the build to 64-bit
// pointers: with 4-byte pointers the offset would be 8 and compilation would stop.
static_assert(offsetof(WGPULimits, maxTextureDimension2D) == 12);

struct WGPUQueueDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
};
typedef void (*WGPUDeviceLostCallback)(const WGPUDevice* device, WGPUDeviceLostReason reason, WGPUStringView message,
                                       void* userdata1, void* userdata2);
struct WGPUDeviceLostCallbackInfo {
  const WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPUDeviceLostCallback callback;
  void* userdata1;
  void* userdata2;
};
typedef void (*WGPUUncapturedErrorCallback)(const WGPUDevice* device, WGPUErrorType type, WGPUStringView message,
                                            void* userdata1, void* userdata2);
// Has no mode, unlike the other callback structs, because it is not tied to a future: it can run
// for each error that no error scope catches. The callback therefore sits at offset 8, not 16;
// copying the shape of the others would shift the pointers.
struct WGPUUncapturedErrorCallbackInfo {
  const WGPUChainedStruct* nextInChain;
  WGPUUncapturedErrorCallback callback;
  void* userdata1;
  void* userdata2;
};
struct WGPUDeviceDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  size_t requiredFeatureCount;
  const uint32_t* requiredFeatures;
  // Null asks for the default limits. A larger texture size than the default has to be requested
  // here, and no more than wgpuAdapterGetLimits reports, or the device request fails.
  const WGPULimits* requiredLimits;
  // This and the two callback structs are held by value, at offsets 48, 72 and 112 of 144 bytes. A
  // change in the size of any of them moves all that follows.
  WGPUQueueDescriptor defaultQueue;
  WGPUDeviceLostCallbackInfo deviceLostCallbackInfo;
  WGPUUncapturedErrorCallbackInfo uncapturedErrorCallbackInfo;
};
// As with the adapter, the receiver owns the device on success and gets null otherwise.
typedef void (*WGPURequestDeviceCallback)(WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView message,
                                          void* userdata1, void* userdata2);
struct WGPURequestDeviceCallbackInfo {
  const WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPURequestDeviceCallback callback;
  void* userdata1;
  void* userdata2;
};

struct WGPUSurfaceCapabilities {
  WGPUChainedStruct* nextInChain;
  WGPUTextureUsage usages;
  size_t formatCount;
  // The three arrays belong to the library and are freed by wgpuSurfaceCapabilitiesFreeMembers, so
  // pick or copy the values first. Formats come in order of preference, the first being the best
  // fit for the surface.
  const WGPUTextureFormat* formats;
  size_t presentModeCount;
  const WGPUPresentMode* presentModes;
  size_t alphaModeCount;
  const WGPUCompositeAlphaMode* alphaModes;
};
struct WGPUSurfaceConfiguration {
  const WGPUChainedStruct* nextInChain;
  WGPUDevice device;
  WGPUTextureFormat format;
  WGPUTextureUsage usage;
  // Size in pixels, not in scaled window units. Zero is not accepted, so a minimised window must
  // not be configured, and a resize needs a new wgpuSurfaceConfigure call.
  uint32_t width;
  uint32_t height;
  size_t viewFormatCount;
  const WGPUTextureFormat* viewFormats;
  WGPUCompositeAlphaMode alphaMode;
  WGPUPresentMode presentMode;
};
struct WGPUSurfaceTexture {
  WGPUChainedStruct* nextInChain;
  // Meaningful only after status shows one of the two success values. The caller receives a
  // reference and has to release it each frame, or the swapchain textures pile up.
  WGPUTexture texture;
  WGPUSurfaceGetCurrentTextureStatus status;
};

struct WGPUExtent3D {
  // A 2D copy or texture has 1 in depthOrArrayLayers. Leaving it at 0 makes an empty copy, or an
  // invalid texture.
  uint32_t width, height, depthOrArrayLayers;
};
struct WGPUOrigin3D {
  uint32_t x, y, z;
};
struct WGPUTextureDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUTextureUsage usage;
  WGPUTextureDimension dimension;
  WGPUExtent3D size;
  WGPUTextureFormat format;
  // Both this and sampleCount are at least 1: a texture without further mip levels or
  // multisampling has 1 in each, and a zero fails validation.
  uint32_t mipLevelCount;
  uint32_t sampleCount;
  size_t viewFormatCount;
  // Other formats that views of this texture may use, such as the sRGB twin of its own format.
  // Null with a count of 0 allows the texture's format only.
  const WGPUTextureFormat* viewFormats;
};
struct WGPUBufferDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUBufferUsage usage;
  uint64_t size;
  // When set, the buffer starts mapped and its size has to be a multiple of 4; it must be unmapped
  // before a submit uses it.
  WGPUBool mappedAtCreation;
};
struct WGPUSamplerDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUAddressMode addressModeU, addressModeV, addressModeW;
  WGPUFilterMode magFilter, minFilter;
  WGPUMipmapFilterMode mipmapFilter;
  float lodMinClamp, lodMaxClamp;
  WGPUCompareFunction compare;
  // Must be at least 1, so zero-filling the descriptor is not enough. Values above 1 require
  // linear filtering for magnification, minification and mip levels alike, so 1 goes with the
  // nearest mipmap filter.
  uint16_t maxAnisotropy;
};

// Carries no code: the shader text arrives as a WGPUShaderSourceWGSL in nextInChain, with its tag
// set to WGPUSType_ShaderSourceWGSL.
struct WGPUShaderModuleDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
};
struct WGPUShaderSourceWGSL {
  WGPUChainedStruct chain;
  WGPUStringView code;
};

struct WGPUBufferBindingLayout {
  const WGPUChainedStruct* nextInChain;
  WGPUBufferBindingType type;
  WGPUBool hasDynamicOffset;
  // Zero puts the size check off until draw time. A nonzero value moves it to the creation of the
  // bind group, where a buffer range that is too small fails at once.
  uint64_t minBindingSize;
};
struct WGPUSamplerBindingLayout {
  const WGPUChainedStruct* nextInChain;
  WGPUSamplerBindingType type;
};
struct WGPUTextureBindingLayout {
  const WGPUChainedStruct* nextInChain;
  WGPUTextureSampleType sampleType;
  WGPUTextureViewDimension viewDimension;
  WGPUBool multisampled;
};
// Part of every layout entry by value, even where no storage texture is bound. Dropping it would
// shrink the entry from 120 to 96 bytes, and the library would read the second element of an
// entries array from the wrong place.
struct WGPUStorageTextureBindingLayout {
  const WGPUChainedStruct* nextInChain;
  WGPUStorageTextureAccess access;
  WGPUTextureFormat format;
  WGPUTextureViewDimension viewDimension;
};
// Exactly one of buffer, sampler, texture and storageTexture is filled in per entry; the others
// stay zero, which marks them as not used. Two filled members, or none, fail validation.
struct WGPUBindGroupLayoutEntry {
  const WGPUChainedStruct* nextInChain;
  uint32_t binding;
  // Flags are 64 bits, so this sits at offset 16 with 4 bytes of padding after binding. A uniform
  // read in both stages has 1 | 2 = 3.
  WGPUShaderStage visibility;
  uint32_t bindingArraySize;
  WGPUBufferBindingLayout buffer;
  WGPUSamplerBindingLayout sampler;
  WGPUTextureBindingLayout texture;
  WGPUStorageTextureBindingLayout storageTexture;
};
struct WGPUBindGroupLayoutDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  size_t entryCount;
  const WGPUBindGroupLayoutEntry* entries;
};
// One resource per entry: buffer with offset and size, or sampler, or textureView, the rest null.
// The binding number and the kind of resource have to match an entry of the group's layout.
struct WGPUBindGroupEntry {
  const WGPUChainedStruct* nextInChain;
  uint32_t binding;
  WGPUBuffer buffer;
  // For uniform buffers a multiple of the device's offset alignment, 256 by default: a 64-byte
  // block stored after another one starts at 256, not at 64.
  uint64_t offset;
  uint64_t size;
  WGPUSampler sampler;
  WGPUTextureView textureView;
};
struct WGPUBindGroupDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUBindGroupLayout layout;
  size_t entryCount;
  const WGPUBindGroupEntry* entries;
};
struct WGPUPipelineLayoutDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  size_t bindGroupLayoutCount;
  // The position in this array is the group number: element 1 serves @group(1) in the shader and
  // index 1 in wgpuRenderPassEncoderSetBindGroup.
  const WGPUBindGroupLayout* bindGroupLayouts;
  uint32_t immediateSize;
};

// Declared but not defined in this header, so only pointers to it can be used here. Pipeline
// states pass a null pointer with a constantCount of 0.
struct WGPUConstantEntry;
struct WGPUVertexAttribute {
  const WGPUChainedStruct* nextInChain;
  WGPUVertexFormat format;
  // Byte offset inside one vertex. With a Float32x2 followed by a Float32x4, the offsets are 0 and
  // 8 and the arrayStride is 8 + 16 = 24.
  uint64_t offset;
  // Has to equal the @location number of the vertex shader's input; the order of the attributes in
  // the array does not matter.
  uint32_t shaderLocation;
};
struct WGPUVertexBufferLayout {
  const WGPUChainedStruct* nextInChain;
  WGPUVertexStepMode stepMode;
  uint64_t arrayStride;
  size_t attributeCount;
  const WGPUVertexAttribute* attributes;
};
struct WGPUVertexState {
  const WGPUChainedStruct* nextInChain;
  WGPUShaderModule module;
  WGPUStringView entryPoint;
  size_t constantCount;
  const WGPUConstantEntry* constants;
  size_t bufferCount;
  // The position in this array is the slot number passed to wgpuRenderPassEncoderSetVertexBuffer.
  // A vertex shader that reads no buffers has a count of 0.
  const WGPUVertexBufferLayout* buffers;
};
struct WGPUPrimitiveState {
  const WGPUChainedStruct* nextInChain;
  WGPUPrimitiveTopology topology;
  WGPUIndexFormat stripIndexFormat;
  WGPUFrontFace frontFace;
  WGPUCullMode cullMode;
  WGPUBool unclippedDepth;
};
struct WGPUStencilFaceState {
  WGPUCompareFunction compare;
  WGPUStencilOperation failOp, depthFailOp, passOp;
};
// The format has to match the depth attachment of the pass that uses the pipeline. With
// Depth32Float there is no stencil, so the stencil members do nothing but still take their place
// in the layout: both faces together fill offsets 20 to 51.
struct WGPUDepthStencilState {
  const WGPUChainedStruct* nextInChain;
  WGPUTextureFormat format;
  WGPUOptionalBool depthWriteEnabled;
  WGPUCompareFunction depthCompare;
  WGPUStencilFaceState stencilFront, stencilBack;
  uint32_t stencilReadMask, stencilWriteMask;
  int32_t depthBias;
  float depthBiasSlopeScale;
  float depthBiasClamp;
};
struct WGPUMultisampleState {
  const WGPUChainedStruct* nextInChain;
  // One means no multisampling; 0 is invalid. It has to equal the sample count of the pass's
  // attachments.
  uint32_t count;
  // One bit per sample, with all ones as the usual value. A zero mask covers no sample, so the
  // pipeline draws nothing without an error.
  uint32_t mask;
  WGPUBool alphaToCoverageEnabled;
};
struct WGPUBlendComponent {
  WGPUBlendOperation operation;
  WGPUBlendFactor srcFactor, dstFactor;
};
struct WGPUBlendState {
  WGPUBlendComponent color, alpha;
};
struct WGPUColorTargetState {
  const WGPUChainedStruct* nextInChain;
  WGPUTextureFormat format;
  // Null turns blending off and the shader's output replaces the target. When set, the state is
  // read through the pointer, so it has to live until the pipeline creation call returns.
  const WGPUBlendState* blend;
  WGPUColorWriteMask writeMask;
};
struct WGPUFragmentState {
  const WGPUChainedStruct* nextInChain;
  WGPUShaderModule module;
  WGPUStringView entryPoint;
  size_t constantCount;
  const WGPUConstantEntry* constants;
  size_t targetCount;
  // Matched by position with the colour attachments of the render pass, and each format has to
  // equal that of the attached view.
  const WGPUColorTargetState* targets;
};
struct WGPURenderPipelineDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  // A shared explicit layout lets one bind group serve several pipelines. A null layout is derived
  // from the shader, and bind groups for it fit that pipeline alone.
  WGPUPipelineLayout layout;
  WGPUVertexState vertex;
  WGPUPrimitiveState primitive;
  // Null means the pass has no depth attachment. Vertex, primitive and multisample are held by
  // value instead, because every render pipeline has them.
  const WGPUDepthStencilState* depthStencil;
  WGPUMultisampleState multisample;
  // Null gives a pipeline without colour output, such as a depth-only pass.
  const WGPUFragmentState* fragment;
};

struct WGPUColor {
  double r, g, b, a;
};
struct WGPURenderPassColorAttachment {
  const WGPUChainedStruct* nextInChain;
  WGPUTextureView view;
  uint32_t depthSlice;
  // Null unless the view is multisampled, in which case the samples are averaged into this
  // single-sample view at the end of the pass.
  WGPUTextureView resolveTarget;
  WGPULoadOp loadOp;
  WGPUStoreOp storeOp;
  WGPUColor clearValue;
};
struct WGPURenderPassDepthStencilAttachment {
  const WGPUChainedStruct* nextInChain;
  WGPUTextureView view;
  WGPULoadOp depthLoadOp;
  WGPUStoreOp depthStoreOp;
  // Used when depthLoadOp is Clear and limited to 0.0 to 1.0. Zero is the nearest depth under a
  // Less comparison, so a forgotten value rejects all the geometry there.
  float depthClearValue;
  WGPUBool depthReadOnly;
  // For a format without stencil, such as Depth32Float, both stencil operations have to stay 0; a
  // Load or Store here fails validation.
  WGPULoadOp stencilLoadOp;
  WGPUStoreOp stencilStoreOp;
  uint32_t stencilClearValue;
  WGPUBool stencilReadOnly;
};
struct WGPURenderPassDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  size_t colorAttachmentCount;
  const WGPURenderPassColorAttachment* colorAttachments;
  const WGPURenderPassDepthStencilAttachment* depthStencilAttachment;
  // Typed void* because the query set handle is not declared here; null when no occlusion queries
  // are made. The same goes for timestampWrites, and both keep the struct at its full 64 bytes.
  void* occlusionQuerySet;
  const void* timestampWrites;
};

// The texel copy structs have no nextInChain, so their first member sits at offset 0.
struct WGPUTexelCopyTextureInfo {
  WGPUTexture texture;
  uint32_t mipLevel;
  WGPUOrigin3D origin;
  WGPUTextureAspect aspect;
};
struct WGPUTexelCopyBufferLayout {
  uint64_t offset;
  // For wgpuCommandEncoderCopyTextureToBuffer it has to be a multiple of 256;
  // wgpuQueueWriteTexture has no such rule. A row of 100 RGBA8 texels is 400 bytes and rounds up
  // to 512, so a reader of the buffer skips 112 bytes after each row.
  uint32_t bytesPerRow;
  uint32_t rowsPerImage;
};
struct WGPUTexelCopyBufferInfo {
  // The layout comes first and takes 16 bytes, which puts the buffer handle at offset 16.
  WGPUTexelCopyBufferLayout layout;
  WGPUBuffer buffer;
};

// The mapped bytes may be read through wgpuBufferGetConstMappedRange only after this reports
// success, and only until wgpuBufferUnmap, which makes the pointer invalid.
typedef void (*WGPUBufferMapCallback)(WGPUMapAsyncStatus status, WGPUStringView message, void* userdata1,
                                      void* userdata2);
struct WGPUBufferMapCallbackInfo {
  const WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPUBufferMapCallback callback;
  void* userdata1;
  void* userdata2;
};
typedef uint32_t WGPUCreatePipelineAsyncStatus;
constexpr WGPUCreatePipelineAsyncStatus WGPUCreatePipelineAsyncStatus_Success = 1;
// On success the receiver owns the pipeline. Until then draws have to do without it, since the
// future only promises a later result.
typedef void (*WGPUCreateRenderPipelineAsyncCallback)(WGPUCreatePipelineAsyncStatus status, WGPURenderPipeline pipeline,
                                                      WGPUStringView message, void* userdata1, void* userdata2);
struct WGPUCreateRenderPipelineAsyncCallbackInfo {
  const WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPUCreateRenderPipelineAsyncCallback callback;
  void* userdata1;
  void* userdata2;
};
// The work-done callback's arguments are not read (its form differs
// between revisions; the renderer only waits on its future).
typedef void (*WGPUQueueWorkDoneCallback)(WGPUQueueWorkDoneStatus status, void* a, void* b);
// Completes once the work submitted to the queue before the call is done on the GPU; later submits
// are not covered.
struct WGPUQueueWorkDoneCallbackInfo {
  const WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPUQueueWorkDoneCallback callback;
  void* userdata1;
  void* userdata2;
};

// Entry points: X(result, name, parameters).
#define WEBGPU_FUNCTIONS(X)                                                                                          \
  X(WGPUInstance, wgpuCreateInstance, (const WGPUInstanceDescriptor*))                                               \
  X(WGPUStatus, wgpuGetInstanceCapabilities, (WGPUInstanceCapabilities*))                                            \
  X(WGPUSurface, wgpuInstanceCreateSurface, (WGPUInstance, const WGPUSurfaceDescriptor*))                            \
  X(WGPUFuture, wgpuInstanceRequestAdapter,                                                                          \
    (WGPUInstance, const WGPURequestAdapterOptions*, WGPURequestAdapterCallbackInfo))                                \
  X(WGPUWaitStatus, wgpuInstanceWaitAny, (WGPUInstance, size_t, WGPUFutureWaitInfo*, uint64_t))                      \
  X(void, wgpuInstanceAddRef, (WGPUInstance))                                                                        \
  X(void, wgpuInstanceRelease, (WGPUInstance))                                                                       \
  X(WGPUStatus, wgpuAdapterGetInfo, (WGPUAdapter, WGPUAdapterInfo*))                                                 \
  X(void, wgpuAdapterInfoFreeMembers, (WGPUAdapterInfo))                                                             \
  X(WGPUStatus, wgpuAdapterGetLimits, (WGPUAdapter, WGPULimits*))                                                    \
  X(WGPUFuture, wgpuAdapterRequestDevice, (WGPUAdapter, const WGPUDeviceDescriptor*, WGPURequestDeviceCallbackInfo)) \
  X(void, wgpuAdapterAddRef, (WGPUAdapter))                                                                          \
  X(void, wgpuAdapterRelease, (WGPUAdapter))                                                                         \
  X(WGPUQueue, wgpuDeviceGetQueue, (WGPUDevice))                                                                     \
  X(WGPUStatus, wgpuDeviceGetLimits, (WGPUDevice, WGPULimits*))                                                      \
  X(WGPUBindGroupLayout, wgpuDeviceCreateBindGroupLayout, (WGPUDevice, const WGPUBindGroupLayoutDescriptor*))        \
  X(WGPUBindGroup, wgpuDeviceCreateBindGroup, (WGPUDevice, const WGPUBindGroupDescriptor*))                          \
  X(WGPUPipelineLayout, wgpuDeviceCreatePipelineLayout, (WGPUDevice, const WGPUPipelineLayoutDescriptor*))           \
  X(WGPUShaderModule, wgpuDeviceCreateShaderModule, (WGPUDevice, const WGPUShaderModuleDescriptor*))                 \
  X(WGPURenderPipeline, wgpuDeviceCreateRenderPipeline, (WGPUDevice, const WGPURenderPipelineDescriptor*))           \
  X(WGPUFuture, wgpuDeviceCreateRenderPipelineAsync,                                                                 \
    (WGPUDevice, const WGPURenderPipelineDescriptor*, WGPUCreateRenderPipelineAsyncCallbackInfo))                    \
  X(WGPUSampler, wgpuDeviceCreateSampler, (WGPUDevice, const WGPUSamplerDescriptor*))                                \
  X(WGPUBuffer, wgpuDeviceCreateBuffer, (WGPUDevice, const WGPUBufferDescriptor*))                                   \
  X(WGPUTexture, wgpuDeviceCreateTexture, (WGPUDevice, const WGPUTextureDescriptor*))                                \
  X(WGPUCommandEncoder, wgpuDeviceCreateCommandEncoder, (WGPUDevice, const void*))                                   \
  X(void, wgpuDeviceTick, (WGPUDevice))                                                                              \
  X(void, wgpuDeviceDestroy, (WGPUDevice))                                                                           \
  X(void, wgpuDeviceAddRef, (WGPUDevice))                                                                            \
  X(void, wgpuDeviceRelease, (WGPUDevice))                                                                           \
  X(void, wgpuQueueSubmit, (WGPUQueue, size_t, const WGPUCommandBuffer*))                                            \
  X(void, wgpuQueueWriteBuffer, (WGPUQueue, WGPUBuffer, uint64_t, const void*, size_t))                              \
  X(void, wgpuQueueWriteTexture,                                                                                     \
    (WGPUQueue, const WGPUTexelCopyTextureInfo*, const void*, size_t, const WGPUTexelCopyBufferLayout*,              \
     const WGPUExtent3D*))                                                                                           \
  X(WGPUFuture, wgpuQueueOnSubmittedWorkDone, (WGPUQueue, WGPUQueueWorkDoneCallbackInfo))                            \
  X(void, wgpuQueueAddRef, (WGPUQueue))                                                                              \
  X(void, wgpuQueueRelease, (WGPUQueue))                                                                             \
  X(WGPUStatus, wgpuSurfaceGetCapabilities, (WGPUSurface, WGPUAdapter, WGPUSurfaceCapabilities*))                    \
  X(void, wgpuSurfaceCapabilitiesFreeMembers, (WGPUSurfaceCapabilities))                                             \
  X(void, wgpuSurfaceConfigure, (WGPUSurface, const WGPUSurfaceConfiguration*))                                      \
  X(void, wgpuSurfaceUnconfigure, (WGPUSurface))                                                                     \
  X(void, wgpuSurfaceGetCurrentTexture, (WGPUSurface, WGPUSurfaceTexture*))                                          \
  X(void, wgpuSurfacePresent, (WGPUSurface))                                                                         \
  X(void, wgpuSurfaceAddRef, (WGPUSurface))                                                                          \
  X(void, wgpuSurfaceRelease, (WGPUSurface))                                                                         \
  X(WGPUTextureView, wgpuTextureCreateView, (WGPUTexture, const void*))                                              \
  X(uint32_t, wgpuTextureGetWidth, (WGPUTexture))                                                                    \
  X(uint32_t, wgpuTextureGetHeight, (WGPUTexture))                                                                   \
  X(WGPUTextureFormat, wgpuTextureGetFormat, (WGPUTexture))                                                          \
  X(void, wgpuTextureDestroy, (WGPUTexture))                                                                         \
  X(void, wgpuTextureAddRef, (WGPUTexture))                                                                          \
  X(void, wgpuTextureRelease, (WGPUTexture))                                                                         \
  X(void, wgpuTextureViewAddRef, (WGPUTextureView))                                                                  \
  X(void, wgpuTextureViewRelease, (WGPUTextureView))                                                                 \
  X(WGPUFuture, wgpuBufferMapAsync, (WGPUBuffer, WGPUMapMode, size_t, size_t, WGPUBufferMapCallbackInfo))            \
  X(const void*, wgpuBufferGetConstMappedRange, (WGPUBuffer, size_t, size_t))                                        \
  X(uint64_t, wgpuBufferGetSize, (WGPUBuffer))                                                                       \
  X(void, wgpuBufferUnmap, (WGPUBuffer))                                                                             \
  X(void, wgpuBufferAddRef, (WGPUBuffer))                                                                            \
  X(void, wgpuBufferRelease, (WGPUBuffer))                                                                           \
  X(void, wgpuSamplerAddRef, (WGPUSampler))                                                                          \
  X(void, wgpuSamplerRelease, (WGPUSampler))                                                                         \
  X(void, wgpuShaderModuleAddRef, (WGPUShaderModule))                                                                \
  X(void, wgpuShaderModuleRelease, (WGPUShaderModule))                                                               \
  X(void, wgpuBindGroupLayoutAddRef, (WGPUBindGroupLayout))                                                          \
  X(void, wgpuBindGroupLayoutRelease, (WGPUBindGroupLayout))                                                         \
  X(void, wgpuBindGroupAddRef, (WGPUBindGroup))                                                                      \
  X(void, wgpuBindGroupRelease, (WGPUBindGroup))                                                                     \
  X(void, wgpuPipelineLayoutAddRef, (WGPUPipelineLayout))                                                            \
  X(void, wgpuPipelineLayoutRelease, (WGPUPipelineLayout))                                                           \
  X(void, wgpuRenderPipelineAddRef, (WGPURenderPipeline))                                                            \
  X(void, wgpuRenderPipelineRelease, (WGPURenderPipeline))                                                           \
  X(WGPURenderPassEncoder, wgpuCommandEncoderBeginRenderPass, (WGPUCommandEncoder, const WGPURenderPassDescriptor*)) \
  X(void, wgpuCommandEncoderCopyTextureToBuffer,                                                                     \
    (WGPUCommandEncoder, const WGPUTexelCopyTextureInfo*, const WGPUTexelCopyBufferInfo*, const WGPUExtent3D*))      \
  X(WGPUCommandBuffer, wgpuCommandEncoderFinish, (WGPUCommandEncoder, const void*))                                  \
  X(void, wgpuCommandEncoderRelease, (WGPUCommandEncoder))                                                           \
  X(void, wgpuCommandBufferRelease, (WGPUCommandBuffer))                                                             \
  X(void, wgpuRenderPassEncoderSetPipeline, (WGPURenderPassEncoder, WGPURenderPipeline))                             \
  X(void, wgpuRenderPassEncoderSetBindGroup,                                                                         \
    (WGPURenderPassEncoder, uint32_t, WGPUBindGroup, size_t, const uint32_t*))                                       \
  X(void, wgpuRenderPassEncoderSetVertexBuffer, (WGPURenderPassEncoder, uint32_t, WGPUBuffer, uint64_t, uint64_t))   \
  X(void, wgpuRenderPassEncoderSetScissorRect, (WGPURenderPassEncoder, uint32_t, uint32_t, uint32_t, uint32_t))      \
  X(void, wgpuRenderPassEncoderDraw, (WGPURenderPassEncoder, uint32_t, uint32_t, uint32_t, uint32_t))                \
  X(void, wgpuRenderPassEncoderEnd, (WGPURenderPassEncoder))                                                         \
  X(void, wgpuRenderPassEncoderRelease, (WGPURenderPassEncoder))

namespace webgpu {
// Turns a list entry into a function pointer declaration: the wgpuDeviceGetQueue entry becomes
// extern WGPUQueue(*wgpuDeviceGetQueue) (WGPUDevice). A call looks like an ordinary function call,
// but it needs a successful load first.
#define WEBGPU_DECLARE(ret, name, params) extern ret(*name) params;
// Because the declarations come from the list, a new entry point is added there once. Its
// parameter types are not checked against the library, so a wrong signature compiles and fails
// only when called.
WEBGPU_FUNCTIONS(WEBGPU_DECLARE)
#undef WEBGPU_DECLARE

// Opens the Dawn library once: the build's Dawn folder, else
// libwebgpu_wrapper.so next to the program. false (with the reason kept in
// load_error) when the library or one of its entry points is missing.
bool load();
// Opens the library at one path only (tests of the failure path).
bool load_from(const char* path);
bool loaded();
// The reason of the last failed load ("" after a successful one).
const char* load_error();
}  // namespace webgpu

// Neither copies nor measures the text: s has to stay alive as long as the view is in use, and it
// must end in a zero. A null s gives the "no string" value, which suits an optional label.
inline WGPUStringView wgpu_str(const char* s) { return WGPUStringView{s, WGPU_STRLEN}; }
