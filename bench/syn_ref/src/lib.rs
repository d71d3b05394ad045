//! `#[derive(FromRef)]` written the usual way, with syn and quote, producing
//! the same impls as zelk_macros' FromRef for non-generic structs.

use proc_macro::TokenStream;
use quote::quote;
use syn::{parse_macro_input, Data, DeriveInput, Index, Type};

#[proc_macro_derive(FromRef, attributes(from_ref))]
pub fn derive_from_ref(input: TokenStream) -> TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    let state = &input.ident;
    let fields = match &input.data {
        Data::Struct(data) => &data.fields,
        _ => {
            return syn::Error::new_spanned(&input.ident, "expected `struct`")
                .to_compile_error()
                .into()
        }
    };
    let impls = fields.iter().enumerate().filter(|(_, f)| !skipped(f)).map(|(i, field)| {
        let ty = &field.ty;
        let body = match &field.ident {
            Some(name) if matches!(ty, Type::Reference(_)) => quote!(state.#name),
            Some(name) => quote!(::std::clone::Clone::clone(&state.#name)),
            None => {
                let index = Index::from(i);
                quote!(::std::clone::Clone::clone(&state.#index))
            }
        };
        quote! {
            impl ::zelk::extract::FromRef<#state> for #ty {
                fn from_ref(state: &#state) -> Self {
                    #body
                }
            }
        }
    });
    quote!(#(#impls)*).into()
}

fn skipped(field: &syn::Field) -> bool {
    field
        .attrs
        .iter()
        .any(|a| a.path.is_ident("from_ref") && a.tokens.to_string().contains("skip"))
}
