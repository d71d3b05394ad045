//! `FromRef` and `FromRequestParts` derives that read nothing and write
//! nothing: the floor of what any derive costs inside rustc.

use proc_macro::TokenStream;

#[proc_macro_derive(FromRef, attributes(from_ref))]
pub fn derive_from_ref(_item: TokenStream) -> TokenStream {
    TokenStream::new()
}

#[proc_macro_derive(FromRequestParts, attributes(from_request))]
pub fn derive_from_request_parts(_item: TokenStream) -> TokenStream {
    TokenStream::new()
}
