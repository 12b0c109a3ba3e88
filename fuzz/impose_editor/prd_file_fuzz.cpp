// A ".prd" parameter file over any bytes, opened as the shell's file-open hook opens one: the
// keys are read and evaluated and the named ticket is read. The target's folder holds a ticket
// "T.jdf" (a saddle-stitched job as tests/impose_editor/support/fold_ticket.py writes it, its
// content named relative to it) and is the working folder, so that the seeds' "JTPATH=T.jdf"
// and other relative ticket paths stay inside it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_host_binding.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/job_res_prt.h"
#include "scratch_dir.h"

namespace {

const char kTicket[] = R"(<?xml version='1.0' encoding='UTF-8'?>
<JDF xmlns="http://www.CIP4.org/JDFSchema_1_1" xmlns:KVX="http://www.korvantis.com/schema/KVX" ID="n0" Version="1.3" Status="Ready" JobID="J1" Type="Combined" Types="LayoutPreparation Imposition">
  <ResourcePool>
    <LayoutPreparationParams ID="r1" Class="Parameter" Status="Available" PageDistributionScheme="Saddle" Sides="TwoSidedFlipY" NumberUp="1 1" StepRepeat="2 2 1" PresentationDirection="zYx">
      <PageCell DescriptiveName="FromPDF" TrimSize="595.2756 841.8898">
        <FitPolicy SizePolicy="Tile"/>
      </PageCell>
    </LayoutPreparationParams>
    <Media ID="r2" Class="Consumable" Status="Available" Dimension="1417.3228 992.126"/>
    <KVX:FoldingSchema ID="r3" Class="Parameter" Status="Available" DescriptiveName="F4-1 2x1" PartIDKeys="PageNumber" PartUsage="Implicit" KVX:NumberUp="2 1" KVX:Rotate="0" KVX:AutoGaps="true">
      <KVX:FoldingSchema PageNumber="1" Ord="3" CTM="1 0 0 1 0 0" KVX:MasterPageIndex="0"/>
      <KVX:FoldingSchema PageNumber="2" Ord="0" CTM="1 0 0 1 0 0" KVX:MasterPageIndex="0"/>
      <KVX:FoldingSchema PageNumber="3" Ord="1" CTM="1 0 0 1 0 0" KVX:MasterPageIndex="0"/>
      <KVX:FoldingSchema PageNumber="4" Ord="2" CTM="1 0 0 1 0 0" KVX:MasterPageIndex="0"/>
    </KVX:FoldingSchema>
    <KVX:MasterPage ID="r4" Class="Parameter" Status="Available" PartIDKeys="PageNumber" PartUsage="Implicit">
      <KVX:MasterPage PageNumber="1" DescriptiveName="Default" KVX:Size="595.2756 841.8898" KVX:SizeName="FromPDF" KVX:SizePolicy="Center"/>
    </KVX:MasterPage>
    <RunList ID="r5" Class="Parameter" Status="Available" Pages="-1" LogicalPage="0">
      <LayoutElement>
        <FileSpec URL="content.pdf" MimeType="application/pdf"/>
      </LayoutElement>
    </RunList>
  </ResourcePool>
  <ResourceLinkPool>
    <LayoutPreparationParamsLink rRef="r1" Usage="Input" ProcessUsage="LayoutPreparation"/>
    <MediaLink rRef="r2" Usage="Input"/>
    <KVX:FoldingSchemaLink rRef="r3" Usage="Input"/>
    <KVX:MasterPageLink rRef="r4" Usage="Input"/>
    <RunListLink rRef="r5" Usage="Input" ProcessUsage="Document"/>
  </ResourceLinkPool>
</JDF>
)";

struct Folder {
    std::filesystem::path dir = fuzzeditor::scratchDir();
    Folder() {
        bindHost();
        fuzzeditor::useScratchFolders();
        ImpoAlert::SetErrorSink([](const std::wstring&) {});
        ImpoAlert::SetMissingFilePrompt(
            [](const std::wstring&, std::wstring&, std::wstring&) { return ImpoAlert::kCancel; });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Folder folder;
    const fuzzeditor::WorkingFolder here(folder.dir);
    fuzzeditor::writeBytes(folder.dir / "T.jdf", reinterpret_cast<const uint8_t*>(kTicket),
                           sizeof kTicket - 1);
    const std::filesystem::path prd = folder.dir / "job.prd";
    fuzzeditor::writeBytes(prd, data, size);
    { JobResPrt job(OSPath(prd.wstring())); }
    fuzzeditor::checkFileHandles();
    return 0;
}
