// PDFComLayer: a content operator with a copy of its operands, and the marker layers derived
// from it: q and Q, BT and ET, marked content (BMC, BDC, EMC, MP, DP) and compatibility
// sections (BX, EX). Markers paint nothing; q/Q and BT/ET keep the output state in step.
#pragma once

#include <memory>

#include "pdf/cos/pdf_token_list.h"
#include "pdf/layers/pdf_layer.h"

class PDFComLayer : public PDFLayer {
public:
    // operands: copied (may be null); op: the operator's atom.
    PDFComLayer(ASAtom op, const PDFTokenList* operands);
    PDFLayer* clone() override;
    Kind getKind() override { return kCom; }
    bool isOperatorLayer() override { return true; }
    bool isPainted() override { return false; }
    // Null for an operator without operands.
    PDFTokenList* getOperands() override { return operands_.get(); }
    bool write(WriteContext& ctx) override;
    ASAtom op() const { return op_; }

protected:
    // Writes the operands and the operator.
    bool writeOperator(WriteContext& ctx);
    template <typename T>
    PDFLayer* cloneAs() {
        auto* copy = new T(op_, operands_.get());
        copyBaseInto(copy);
        return copy;
    }

    ASAtom op_;
    // Only operators with operands keep a list: q, Q, BT and ET are as many as the paths.
    std::unique_ptr<PDFTokenList> operands_;
};

class PDFSaveLayer : public PDFComLayer {
public:
    PDFSaveLayer() : PDFComLayer(ASAtomFromString("q"), nullptr) {}
    PDFSaveLayer(ASAtom op, const PDFTokenList*) : PDFSaveLayer() {}
    PDFLayer* clone() override { return cloneAs<PDFSaveLayer>(); }
    Kind getKind() override { return kSave; }
    bool write(WriteContext& ctx) override;
    // Nothing clips in a wireframe: q and Q are left out there.
    bool writeShape(WriteContext& ctx) override;
};

class PDFRestoreLayer : public PDFComLayer {
public:
    PDFRestoreLayer() : PDFComLayer(ASAtomFromString("Q"), nullptr) {}
    PDFRestoreLayer(ASAtom op, const PDFTokenList*) : PDFRestoreLayer() {}
    PDFLayer* clone() override { return cloneAs<PDFRestoreLayer>(); }
    Kind getKind() override { return kRestore; }
    bool write(WriteContext& ctx) override;
    // Nothing clips in a wireframe: q and Q are left out there.
    bool writeShape(WriteContext& ctx) override;
};

class PDFBeginTextLayer : public PDFComLayer {
public:
    PDFBeginTextLayer() : PDFComLayer(ASAtomFromString("BT"), nullptr) {}
    PDFBeginTextLayer(ASAtom op, const PDFTokenList*) : PDFBeginTextLayer() {}
    PDFLayer* clone() override { return cloneAs<PDFBeginTextLayer>(); }
    Kind getKind() override { return kBeginText; }
    bool write(WriteContext& ctx) override;
    bool writeWireframe(WriteContext& ctx) override;
    bool writeShape(WriteContext& ctx) override { return writeWireframe(ctx); }
};

class PDFEndTextLayer : public PDFComLayer {
public:
    PDFEndTextLayer() : PDFComLayer(ASAtomFromString("ET"), nullptr) {}
    PDFEndTextLayer(ASAtom op, const PDFTokenList*) : PDFEndTextLayer() {}
    PDFLayer* clone() override { return cloneAs<PDFEndTextLayer>(); }
    Kind getKind() override { return kEndText; }
    bool writeWireframe(WriteContext& ctx) override;
    bool writeShape(WriteContext& ctx) override { return writeWireframe(ctx); }
};

// Marked-content and compatibility markers write no state of their own.
class PDFMarkerLayer : public PDFComLayer {
public:
    using PDFComLayer::PDFComLayer;
    bool isMarker() override { return true; }
    bool write(WriteContext& ctx) override;
};

class PDFSetMarkLayer : public PDFMarkerLayer {
public:
    using PDFMarkerLayer::PDFMarkerLayer;
    PDFLayer* clone() override { return cloneAs<PDFSetMarkLayer>(); }
    Kind getKind() override { return kSetMark; }
};

class PDFBeginMarkLayer : public PDFMarkerLayer {
public:
    using PDFMarkerLayer::PDFMarkerLayer;
    PDFLayer* clone() override { return cloneAs<PDFBeginMarkLayer>(); }
    Kind getKind() override { return kBeginMark; }
    bool isTrapMark() override { return hasTagPrefix("KRVS_Trap"); }
    bool isBleedMark() override { return hasTagPrefix("KRVS_Bleed"); }
    // The first operand is a name whose text after "/" begins with the prefix.
    bool hasTagPrefix(const char* prefix) const;
};

class PDFEndMarkLayer : public PDFMarkerLayer {
public:
    PDFEndMarkLayer() : PDFMarkerLayer(ASAtomFromString("EMC"), nullptr) {}
    PDFEndMarkLayer(ASAtom op, const PDFTokenList*) : PDFEndMarkLayer() {}
    PDFLayer* clone() override { return cloneAs<PDFEndMarkLayer>(); }
    Kind getKind() override { return kEndMark; }
};

class PDFBeginCompatLayer : public PDFMarkerLayer {
public:
    PDFBeginCompatLayer() : PDFMarkerLayer(ASAtomFromString("BX"), nullptr) {}
    PDFBeginCompatLayer(ASAtom op, const PDFTokenList*) : PDFBeginCompatLayer() {}
    PDFLayer* clone() override { return cloneAs<PDFBeginCompatLayer>(); }
    Kind getKind() override { return kBeginCompat; }
};

class PDFEndCompatLayer : public PDFMarkerLayer {
public:
    PDFEndCompatLayer() : PDFMarkerLayer(ASAtomFromString("EX"), nullptr) {}
    PDFEndCompatLayer(ASAtom op, const PDFTokenList*) : PDFEndCompatLayer() {}
    PDFLayer* clone() override { return cloneAs<PDFEndCompatLayer>(); }
    Kind getKind() override { return kEndCompat; }
};
