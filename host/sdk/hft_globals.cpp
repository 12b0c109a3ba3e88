namespace fpsdk_placeholder {}
