#include "DMBGraph.h"

CDMBGraph::CDMBGraph(IGraphBuilder** builder, int kind) : m_nKind(kind)
{
    if (builder) *builder = nullptr;
}

CDMBGraph::~CDMBGraph() = default;

HRESULT CDMBGraph::TakeInterfaces() { return E_FAIL; }
HRESULT CDMBGraph::Build() { return E_FAIL; }
HRESULT CDMBGraph::Connect() { return E_FAIL; }
HRESULT CDMBGraph::Disconnect() { return E_FAIL; }
HRESULT CDMBGraph::Run() { return E_FAIL; }
HRESULT CDMBGraph::Stop() { return E_FAIL; }
HRESULT CDMBGraph::GetParserParameter(DWORD, LONG*) { return E_FAIL; }
HRESULT CDMBGraph::SetParserParameter(DWORD, const LONG*) { return E_FAIL; }
BYTE* CDMBGraph::DlsBlock() { return nullptr; }
IMesVidRenderer* CDMBGraph::Renderer() { return nullptr; }
